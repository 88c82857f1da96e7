#pragma once
// TProgressCircle: a ring filled up to a value out of 100, the value written
// in the middle (with "%" when asked) and the indicator's title below.
#include "database/executor.hpp"
#include "widgets/widget.hpp"

namespace vbi::widgets {

class TProgressCircle : public Widget {
public:
    // Reads, once, which item gives the value: the last series item by ID.
    TProgressCircle(db::Executor& db, std::string elementId, DefinicaoIndicador definicao, ListaIndicador itens,
                    QueryIndicador* query);
    const char* tipo() const override { return "circle"; }
    web::Library biblioteca() const override { return web::Library::CircleWidget; }
    std::string dados() const override;

    std::string CorProgress;  // stored colour text
    bool PercValor = false;
    bool Rotacao = false;

protected:
    std::string miolo() const override;

private:
    std::string campo_;  // empty when the indicator has no series item
};

}  // namespace vbi::widgets
