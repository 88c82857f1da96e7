/*
 * Computes the dates a date filter can start with and brings typed dates to one dd/mm/yyyy text
 * through texto. relogioDoSistema returns a callable that reads the server's local date.
 * dataDaPalavra takes such a callable, so the keywords can be computed against a fixed day.
 */
#include "dashboard/filter_clock.hpp"

#include <cctype>
#include <ctime>
#include <fmt/format.h>

namespace vbi::dashboard {
namespace {

using namespace std::chrono;

// Day and month are padded to two digits and the year to four.
std::string texto(year_month_day d) {
    return fmt::format("{:02}/{:02}/{:04}", static_cast<unsigned>(d.day()), static_cast<unsigned>(d.month()),
                       static_cast<int>(d.year()));
}

// Digits only, at most `max` of them; nullopt otherwise.
std::optional<int> numero(std::string_view t, size_t max) {
    // Empty text or text longer than max fails; with max at most 4 the int cannot overflow.
    if (t.empty() || t.size() > max) return std::nullopt;
    int n = 0;
    for (char c : t) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
        n = n * 10 + (c - '0');
    }
    return n;
}

std::string_view semBrancos(std::string_view t) {
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.front()))) t.remove_prefix(1);
    while (!t.empty() && std::isspace(static_cast<unsigned char>(t.back()))) t.remove_suffix(1);
    return t;
}

}  // namespace

Relogio relogioDoSistema() {
    return [] {
        // The server's local date, as the users of one installation share it.
        const std::time_t agora = std::time(nullptr);
        std::tm local{};
        // localtime_r fills a local copy, not the shared buffer of localtime.
        localtime_r(&agora, &local);
        return year_month_day{year{local.tm_year + 1900}, month{static_cast<unsigned>(local.tm_mon + 1)},
                              day{static_cast<unsigned>(local.tm_mday)}};
    };
}

std::optional<std::string> dataDaPalavra(std::string_view palavra, const Relogio& relogio) {
    const year_month_day hoje = relogio();
    if (palavra == "Data Atual") return texto(hoje);
    if (palavra == "Primeiro dia do mes") return texto(hoje.year() / hoje.month() / 1);
    // last resolves to the month's final day, 29 for February in a leap year.
    if (palavra == "Ultimo dia do mes") return texto(year_month_day{hoje.year() / hoje.month() / last});
    if (palavra == "Primeiro dia do ano") return texto(hoje.year() / January / 1);
    if (palavra == "Ultimo dia do ano") return texto(hoje.year() / December / 31);
    // Adding through sys_days rolls over months: the 20th of a 30-day month plus 15 gives the 5th
    // of the next.
    if (palavra == "15 dias") return texto(year_month_day{sys_days{hoje} + days{15}});
    return std::nullopt;
}

std::optional<std::string> normalizaData(std::string_view entrada) {
    const std::string_view t = semBrancos(entrada);
    // Blank input is a valid empty date, not a failure.
    if (t.empty()) return std::string();
    std::optional<int> d, m, a;
    // Day and month take one or two digits and the year exactly four; text with no slash that is
    // not yyyy-mm-dd leaves all three unset and fails below.
    if (const size_t b1 = t.find('/'); b1 != std::string_view::npos) {
        const size_t b2 = t.find('/', b1 + 1);
        if (b2 == std::string_view::npos) return std::nullopt;
        d = numero(t.substr(0, b1), 2);
        m = numero(t.substr(b1 + 1, b2 - b1 - 1), 2);
        const std::string_view ano = t.substr(b2 + 1);
        if (ano.size() != 4) return std::nullopt;
        a = numero(ano, 4);
    } else if (t.size() == 10 && t[4] == '-' && t[7] == '-') {
        a = numero(t.substr(0, 4), 4);
        m = numero(t.substr(5, 2), 2);
        d = numero(t.substr(8, 2), 2);
    }
    if (!d || !m || !a) return std::nullopt;
    const year_month_day data{year{*a}, month{static_cast<unsigned>(*m)}, day{static_cast<unsigned>(*d)}};
    // ok() rejects days the month lacks, such as 31/04.
    if (!data.ok()) return std::nullopt;
    return texto(data);
}

bool dataVazia(std::string_view texto) { return texto.empty() || texto == "01/01/1899"; }

}  // namespace vbi::dashboard
