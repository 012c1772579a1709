#pragma once

// Compile-time checks for the procedures a module offers on its sources:
// the declaration handed to proc_handler_add() must name the procedure and
// every parameter its callers read or write, or calldata finds nothing.
//
//   static_assert(procedures::declares(getStatsDeclaration, {getStats, sent}));

#include <initializer_list>

namespace procedures
{

constexpr bool isWordCharacter(char c)
{
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Whether word stands in declaration as a whole word (not as part of a
// longer name).
constexpr bool declaresWord(const char *declaration, const char *word)
{
    for (const char *at = declaration; *at; ++at) {
        if (at != declaration && isWordCharacter(at[-1]))
            continue;
        const char *d = at;
        const char *w = word;
        while (*w && *d == *w) {
            ++d;
            ++w;
        }
        if (!*w && !isWordCharacter(*d))
            return true;
    }
    return false;
}

// Whether declaration names every one of words.
constexpr bool declares(const char *declaration, std::initializer_list<const char *> words)
{
    for (const char *word : words) {
        if (!declaresWord(declaration, word))
            return false;
    }
    return true;
}

} // namespace procedures
