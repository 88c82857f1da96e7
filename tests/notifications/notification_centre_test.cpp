// The notification centre's readers: pending count, marking an entry read, and
// the cells of the list with data escaped.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "notification_fixture.hpp"
#include "notifications/notification_centre.hpp"
#include "notifications/notification_log.hpp"

namespace vbi::notifications {
namespace {

// Two times on the same day, morning before afternoon, so newest-first ordering is observable.
const db::DateTime kManha = *db::parseIsoDateTime("2026-03-02 08:00:00");
const db::DateTime kTarde = *db::parseIsoDateTime("2026-03-02 15:30:00");

class NotificationCentre : public ::testing::Test {
protected:
    // Afterwards U1 receives vendas and holds two successes and one error on it, and U2 holds one
    // success on outra; the title and a message carry <, > , & and quotes to test escaping.
    void SetUp() override {
        vendas = base.notificacao("Mobile", "Vendas <do> dia & \"metas\"");
        outra = base.notificacao("Email", "Estoque");
        base.destinatario(vendas, "U1");
        base.destinatario(outra, "U2");
        gravaLogNotificacao(base.db(), kSucesso, "Soja: <b>1.234,50</b>", kTipoMobile, kManha, kManha, "U1", vendas);
        gravaLogNotificacao(base.db(), kSucesso, "Email enviado com sucesso", kTipoEmail, kTarde, kTarde, "U1", vendas);
        gravaLogNotificacao(base.db(), kErro, "falhou", kTipoMobile, kTarde, kTarde, "U1", vendas);
        gravaLogNotificacao(base.db(), kSucesso, "Email enviado com sucesso", kTipoEmail, kTarde, kTarde, "U2", outra);
    }
    // Looks up by message text through a bound parameter; only messages that occur once are used,
    // because "Email enviado com sucesso" is on several rows.
    std::string firstLogId(const std::string& mensagem) {
        db::Query q("SELECT ID FROM NOTIFICACAO_LOG WHERE MENSAGEM = :M");
        q.text("M", mensagem);
        return base.db().open(q).front()["ID"].str();
    }

    test::NotificationDb base{"notification_centre"};
    long long vendas = 0, outra = 0;
};

TEST_F(NotificationCentre, CountsUnreadSuccessesOfTheUsersNotificationsAndMarksTheOpenedOne) {
    // U1 counts 2 because the kErro row is not pending; U2 counts 1.
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 2);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U2"), 1);
    // Passing a log ID marks that entry read before counting, so U1 drops from 2 to 1 and stays 1
    // on the next plain count.
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), firstLogId("Soja: <b>1.234,50</b>"), "U1"), 1);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 1);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U9"), 0);
    // An ID that is not a number makes the marking fail, and the error surfaces with this exact
    // message instead of a count.
    try {
        contaNotificacoesPendentes(base.db(), "não é um ID", "U1");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Erro ao atualizar a notificação");
    }
}

// U1 now has 7 pending successes, six at kTarde; pages of 3 at offsets 0, 3 and 6 return 3, 3 and
// 1 rows, and their concatenation must equal the full list, which holds only if ties on time are
// broken the same way every read.
TEST_F(NotificationCentre, PagesCoverTheListOnceEvenWhenEntriesShareATime) {
    for (int k = 0; k < 5; ++k)
        gravaLogNotificacao(base.db(), kSucesso, "lote " + std::to_string(k), kTipoEmail, kTarde, kTarde, "U1", vendas);
    const std::vector<std::string> todas = carregaNotificacoes(base.db(), "U1", false);
    ASSERT_EQ(todas.size(), 7u);
    std::vector<std::string> paginas;
    for (long long de = 0; de < 9; de += 3) {
        const std::vector<std::string> pagina = carregaNotificacoes(base.db(), "U1", false, 3, de);
        EXPECT_LE(pagina.size(), 3u);
        paginas.insert(paginas.end(), pagina.begin(), pagina.end());
    }
    EXPECT_EQ(paginas, todas);
}

// Once the Soja entry is read, the pending list keeps only the e-mail success and the read list
// only the Soja entry.
TEST_F(NotificationCentre, CellsNewestFirstWithDataEscaped) {
    const std::string lida = firstLogId("Soja: <b>1.234,50</b>");
    contaNotificacoesPendentes(base.db(), lida, "U1");

    const std::vector<std::string> pendentes = carregaNotificacoes(base.db(), "U1", false);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_NE(pendentes[0].find("Email enviado com sucesso"), std::string::npos);
    EXPECT_NE(pendentes[0].find("<img src=\"./files/Images/emailNotificacao.png\" alt=\"E-mail\">"), std::string::npos);

    const std::vector<std::string> lidas = carregaNotificacoes(base.db(), "U1", true);
    ASSERT_EQ(lidas.size(), 1u);
    // The full cell: execution time as day/month/year, the log ID, the notification title and
    // message HTML-escaped, and the phone icon for kTipoMobile.
    EXPECT_EQ(lidas[0],
              "<span style=\"float: left\"><p style=\"color: #6c757d; font-weight: 400;\">02/03/2026 08:00:00"
              "&nbsp;&nbsp;&nbsp; ID:  " + lida + "</p><p>Vendas &lt;do&gt; dia &amp; &quot;metas&quot;</p>"
              "<p style=\"font-size: 9px\">Soja: &lt;b&gt;1.234,50&lt;/b&gt;</p></span> "
              "<span style=\"float: right; margin: 25px 0 0 0;\"><p><img src=\"./files/Images/smartphone.png\" alt=\"Celular\"></p></span> ");
    EXPECT_TRUE(carregaNotificacoes(base.db(), "U2", true).empty());
}

TEST_F(NotificationCentre, PendingEntriesComeNewestFirst) {
    // This entry has a later second time than every other, so it must lead the pending list while
    // the morning Soja entry comes last of the three.
    gravaLogNotificacao(base.db(), kSucesso, "mais tarde", kTipoMobile, kTarde, kTarde + std::chrono::hours(1), "U1", vendas);
    const std::vector<std::string> cells = carregaNotificacoes(base.db(), "U1", false);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NE(cells[0].find("mais tarde"), std::string::npos);
    EXPECT_NE(cells[2].find("Soja"), std::string::npos);
}

// Rows on vendas with an empty user or with U3 are not U1's; the entry on outra, which U1 no
// longer receives, still is, giving U1 Soja, the e-mail success and antiga: 3.
TEST_F(NotificationCentre, TheCountAndTheListReadTheSameRows) {
    // Entries of U1's notification that are not U1's: an address-mode row and another user's.
    base.destinatario(vendas, "U3");
    gravaLogNotificacao(base.db(), kSucesso, "Email enviado com sucesso", kTipoEmail, kTarde, kTarde, "", vendas);
    gravaLogNotificacao(base.db(), kSucesso, "para U3", kTipoMobile, kTarde, kTarde, "U3", vendas);
    // An entry whose notification U1 no longer receives is still U1's.
    gravaLogNotificacao(base.db(), kSucesso, "antiga", kTipoEmail, kManha, kManha, "U1", outra);
    for (const char* usuario : {"U1", "U2", "U3"}) {
        const long long pendentes = contaNotificacoesPendentes(base.db(), "", usuario);
        EXPECT_EQ(pendentes, static_cast<long long>(carregaNotificacoes(base.db(), usuario, false).size())) << usuario;
    }
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 3);
}

// With Soja and "lote 1" read, both lists are non-empty for U1; for each user and page size (1, 2,
// 50), abreCentro must match the separate count and the two separate list reads.
TEST_F(NotificationCentre, TheOpeningReadsTheCountAndTheFirstCellsOfBothListsAtOnce) {
    for (int k = 0; k < 3; ++k)
        gravaLogNotificacao(base.db(), kSucesso, "lote " + std::to_string(k), kTipoEmail, kTarde, kTarde, "U1", vendas);
    for (const char* mensagem : {"Soja: <b>1.234,50</b>", "lote 1"}) marcaNotificacaoLida(base.db(), firstLogId(mensagem), "U1");
    for (const char* usuario : {"U1", "U2", "U9"})
        for (const long long porLista : {1LL, 2LL, 50LL}) {
            SCOPED_TRACE(std::string(usuario) + " " + std::to_string(porLista));
            const AberturaCentro centro = abreCentro(base.db(), usuario, porLista);
            EXPECT_EQ(centro.pendentes, contaNotificacoesPendentes(base.db(), "", usuario));
            EXPECT_EQ(centro.pendente, carregaNotificacoes(base.db(), usuario, false, porLista));
            EXPECT_EQ(centro.lidas, carregaNotificacoes(base.db(), usuario, true, porLista));
        }
}

TEST_F(NotificationCentre, OnlyTheRecipientMarksAnEntryRead) {
    const std::string deU1 = firstLogId("Soja: <b>1.234,50</b>");
    // U2 is not the recipient of U1's entry, so marking returns false and nothing changes.
    EXPECT_FALSE(marcaNotificacaoLida(base.db(), deU1, "U2"));
    // Counting with U1's entry ID as U2 does not mark it either, and U2's own pending entry still
    // counts 1.
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), deU1, "U2"), 1) << "U2's own entry stays unread";
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 2) << "U1's entry stays unread";
    EXPECT_TRUE(marcaNotificacaoLida(base.db(), deU1, "U1"));
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 1);
}

// Icon paths are pulled from every img tag by the regex; an e-mail and a phone entry give exactly
// two distinct files, and each must exist under VBI_SOURCE_DIR.
TEST_F(NotificationCentre, IconsAreFilesOfTheInstallation) {
    gravaLogNotificacao(base.db(), kSucesso, "ao celular", kTipoMobile, kTarde, kTarde, "U1", vendas);
    std::set<std::string> icones;
    for (const std::string& cell : carregaNotificacoes(base.db(), "U1", false)) {
        const std::regex img("<img src=\"\\./(files/[^\"]+)\"[^>]*>");
        for (std::sregex_iterator it(cell.begin(), cell.end(), img), end; it != end; ++it) icones.insert((*it)[1]);
    }
    ASSERT_EQ(icones.size(), 2u) << "one for e-mail, one for the phone";
    for (const std::string& icone : icones)
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(VBI_SOURCE_DIR) / icone)) << icone;
}

TEST_F(NotificationCentre, TheUsersEntriesAreFoundThroughAnIndex) {
    // One connection whose planner may not read the whole table.
    db::Database uma(base.test().settings(), 1);
    // The setting is per session, so every reader below must run on this same connection for it to
    // apply.
    uma.execute("SET enable_seqscan = off");
    // pg_stat_force_next_flush publishes this backend's pending statistics first, so idx_scan
    // already includes the read just made; the primary-key index is left out, so a lookup by ID
    // alone does not count.
    const auto varreduras = [&uma] {
        uma.execute("SELECT pg_stat_force_next_flush()");
        return uma.open("SELECT COALESCE(SUM(idx_scan), 0) AS N FROM pg_stat_user_indexes "
                        "WHERE relname = 'notificacao_log' AND indexrelname <> 'notificacao_log_pkey'")
            .front()["N"].asInt();
    };
    const std::vector<std::pair<const char*, std::function<void()>>> leituras = {
        {"count", [&uma] { contaNotificacoesPendentes(uma, "", "U1"); }},
        {"pending", [&uma] { carregaNotificacoes(uma, "U1", false); }},
        {"read", [&uma] { carregaNotificacoes(uma, "U1", true); }},
        {"opening", [&uma] { abreCentro(uma, "U1", 51); }},
    };
    // Each reader must raise the scan total, so each must use a secondary index of NOTIFICACAO_LOG
    // at least once.
    for (const auto& [nome, leitura] : leituras) {
        const long long antes = varreduras();
        leitura();
        EXPECT_GT(varreduras(), antes) << nome;
    }
}

}  // namespace
}  // namespace vbi::notifications
