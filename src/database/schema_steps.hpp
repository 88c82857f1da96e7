#pragma once
// The schema as an ordered list of numbered steps. A step's number is its
// identity in ATUALIZADOR_BI and never changes; a step, once recorded, is never
// run again, so existing steps are never edited: new schema work is a new step.
#include <string>
#include <vector>

namespace vbi::db {

struct SchemaStep {
    int numero;
    std::string descricao;
    std::string instrucao;
};

// Every step, in ascending number order.
const std::vector<SchemaStep>& schemaSteps();

// The record of applied steps, created before any step runs.
std::string atualizadorTableStatement();

}  // namespace vbi::db
