#include "web/background_outbox.hpp"

namespace vbi::web {

// Counts a session's scheduled works and gathers their completions' commands under one mutex, and
// wakes the long poll in aguarda through mudou_ on every change. Each agendado must be matched by
// one concluido, or pendente stays true.
void SaidaSegundoPlano::agendado() {
    std::lock_guard lock(mutex_);
    ++pendentes_;
}

void SaidaSegundoPlano::concluido(const Commands& comandos) {
    {
        std::lock_guard lock(mutex_);
        --pendentes_;
        comandos_.append(comandos);
    }
    mudou_.notify_all();
}

bool SaidaSegundoPlano::pendente() const {
    std::lock_guard lock(mutex_);
    return pendentes_ > 0 || !comandos_.empty();
}

SaidaSegundoPlano::Entrega SaidaSegundoPlano::aguarda(std::chrono::steady_clock::time_point ate) {
    std::unique_lock lock(mutex_);
    // Bumping esperas_ and notifying wakes an older wait, which sees its number passed and returns
    // empty, leaving the commands to this newer one.
    const unsigned long long vez = ++esperas_;
    mudou_.notify_all();
    mudou_.wait_until(lock, ate, [&] { return encerrada_ || pendentes_ == 0 || !comandos_.empty() || esperas_ != vez; });
    Entrega entrega;
    if (esperas_ != vez) return entrega;
    std::swap(entrega.comandos, comandos_);
    entrega.pendente = pendentes_ > 0 && !encerrada_;
    return entrega;
}

void SaidaSegundoPlano::encerra() {
    {
        std::lock_guard lock(mutex_);
        encerrada_ = true;
    }
    mudou_.notify_all();
}

}  // namespace vbi::web
