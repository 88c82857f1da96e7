// The notification centre's readers: pending count, marking an entry read, and
// the cells of the list with data escaped.
#include <gtest/gtest.h>

#include "notification_fixture.hpp"
#include "notifications/notification_centre.hpp"
#include "notifications/notification_log.hpp"

namespace vbi::notifications {
namespace {

const db::DateTime kManha = *db::parseIsoDateTime("2026-03-02 08:00:00");
const db::DateTime kTarde = *db::parseIsoDateTime("2026-03-02 15:30:00");

class NotificationCentre : public ::testing::Test {
protected:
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
    std::string firstLogId(const std::string& mensagem) {
        db::Query q("SELECT ID FROM NOTIFICACAO_LOG WHERE MENSAGEM = :M");
        q.text("M", mensagem);
        return base.db().open(q).front()["ID"].str();
    }

    test::NotificationDb base{"notification_centre"};
    long long vendas = 0, outra = 0;
};

TEST_F(NotificationCentre, CountsUnreadSuccessesOfTheUsersNotificationsAndMarksTheOpenedOne) {
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 2);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U2"), 1);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), firstLogId("Soja: <b>1.234,50</b>"), "U1"), 1);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U1"), 1);
    EXPECT_EQ(contaNotificacoesPendentes(base.db(), "", "U9"), 0);
    try {
        contaNotificacoesPendentes(base.db(), "não é um ID", "U1");
        FAIL();
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Erro ao atualizar a notificação");
    }
}

TEST_F(NotificationCentre, CellsNewestFirstWithDataEscaped) {
    const std::string lida = firstLogId("Soja: <b>1.234,50</b>");
    contaNotificacoesPendentes(base.db(), lida, "U1");

    const std::vector<std::string> pendentes = carregaNotificacoes(base.db(), "U1", false);
    ASSERT_EQ(pendentes.size(), 1u);
    EXPECT_NE(pendentes[0].find("Email enviado com sucesso"), std::string::npos);
    EXPECT_NE(pendentes[0].find("<img src=\"./files/images/emailNotificacao.png\">"), std::string::npos);

    const std::vector<std::string> lidas = carregaNotificacoes(base.db(), "U1", true);
    ASSERT_EQ(lidas.size(), 1u);
    EXPECT_EQ(lidas[0],
              "<span style=\"float: left\"><p style=\"color: #adb3b8; font-weight: 400;\">02/03/2026 08:00:00"
              "&nbsp;&nbsp;&nbsp; ID:  " + lida + "</p><p>Vendas &lt;do&gt; dia &amp; &quot;metas&quot;</p>"
              "<p style=\"font-size: 9px\">Soja: &lt;b&gt;1.234,50&lt;/b&gt;</p></span> "
              "<span style=\"float: right; margin: 25px 0 0 0;\"><p><img src=\"./files/images/smartphone.png\"></p></span> ");
    EXPECT_TRUE(carregaNotificacoes(base.db(), "U2", true).empty());
}

TEST_F(NotificationCentre, PendingEntriesComeNewestFirst) {
    gravaLogNotificacao(base.db(), kSucesso, "mais tarde", kTipoMobile, kTarde, kTarde + std::chrono::hours(1), "U1", vendas);
    const std::vector<std::string> cells = carregaNotificacoes(base.db(), "U1", false);
    ASSERT_EQ(cells.size(), 3u);
    EXPECT_NE(cells[0].find("mais tarde"), std::string::npos);
    EXPECT_NE(cells[2].find("Soja"), std::string::npos);
}

}  // namespace
}  // namespace vbi::notifications
