#pragma once
// The standard steps of a catalogue screen (new, edit, save, delete) with the
// fixed messages users know them by. A save and a delete are each one
// transaction.
#include <functional>
#include <string>
#include <vector>

#include "common/screen_query.hpp"

namespace vbi {

// The screen's message boxes.
class Alerta {
public:
    virtual ~Alerta() = default;
    virtual void sucesso(const std::string& texto) = 0;
    virtual void erro(const std::string& texto) = 0;
    // A question with "Sim" and "Não"; the screen hears the answer later, as
    // the event `aoResponder`.
    virtual void pergunta(const std::string& texto, const std::string& aoResponder) = 0;
};

// Starts a new row.
void novoRegistro(QueryTela& query, Alerta& alerta);
// Puts the current row in edit mode; "Nenhum registro selecionado!" when there is none.
void editarRegistro(QueryTela& query, Alerta& alerta);

enum class DetalheErro { Oculto, Anexado };
// Writes the row being inserted (always with a fresh ID from SEQUENCIA_ID) or
// edited: "Registro salvo!"; a failure cancels the change and says
// "Erro ao salvar registro!" (followed by the database's message when
// `detalhe` is Anexado). Does nothing while browsing. True when the row was written.
bool salvarRegistro(QueryTela& query, Alerta& alerta, DetalheErro detalhe = DetalheErro::Oculto);
// Asks "Excluir registro?"; the answer comes back as `aoResponder`, whose "Sim"
// calls excluirConfirmado.
void excluir(QueryTela& query, Alerta& alerta, const std::string& aoResponder);

// Rows that hang on the row being deleted and go before it (a query's fields),
// given the row's ID, with the message shown when removing them fails.
struct ExclusaoVinculada {
    std::function<void(db::Executor&, long long id)> exclui;
    std::string mensagemErro;
};
// Deletes the current row after its linked rows, all in one transaction:
// "Registro excluido!"; on a failure nothing is deleted and the message is the
// failing step's, "Erro ao excluir registro!" for the row itself;
// "Não há registro para excluir!" on an empty list.
void excluirConfirmado(QueryTela& query, Alerta& alerta, const std::vector<ExclusaoVinculada>& vinculadas = {});
// The same for the row with that ID, listed or not, for a catalogue whose
// delete acts on the row the user clicked (a column filter may have hidden it
// since). True when the row went.
bool excluirConfirmado(QueryTela& query, Alerta& alerta, long long id, const std::vector<ExclusaoVinculada>& vinculadas);

}  // namespace vbi
