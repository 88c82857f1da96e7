#pragma once
// Errors a user action can end in. Their text is what the user reads in the
// error box; the layer shows it and the request ends normally.
#include <stdexcept>
#include <string>

namespace vbi::web {

class UserError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A screen name with no registered class: nothing opens.
class ClassNotFound : public UserError {
public:
    explicit ClassNotFound(const std::string& className)
        : UserError("Classe '" + className + "' não encontrada."), className_(className) {}
    const std::string& className() const { return className_; }

private:
    std::string className_;
};

// A screen or event the user holds no grant for.
class AccessDenied : public UserError {
public:
    explicit AccessDenied(const std::string& what) : UserError("Acesso negado: " + what + ".") {}
};

}  // namespace vbi::web
