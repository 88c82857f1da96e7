#pragma once
// "Log da notificação": the outcomes of one notification, newest first, read
// from the database a page at a time. A page starts after the last row of the
// page before it (date, then ID), so rows written meanwhile neither repeat nor
// push a row out of sight.
#include <optional>
#include <vector>

#include "database/sql_value.hpp"
#include "web/screen.hpp"

namespace vbi::notifications {

class TfmLogNotificacao : public web::Screen {
public:
    static constexpr int kLinhasPagina = 25;

    TfmLogNotificacao();
    void create(web::Context& ctx) override;
    std::string render(web::Context& ctx) override;
    void closing(web::Context& ctx) override;

private:
    struct Chave {
        db::DateTime data;
        long long id = 0;
    };
    void proxima(web::Context& ctx, const web::Event& e);
    void anterior(web::Context& ctx, const web::Event& e);

    long long notificacao_ = 0;
    // Where each page after the first starts: after the last row of the page before.
    std::vector<Chave> inicios_;
    std::optional<Chave> fimDaPagina_;  // the last row shown, when another page follows
};

}  // namespace vbi::notifications
