// Word pairs at the edges of the fast paths, for the tests that compare
// translations made different ways.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace kez::oracle {

/// Keys of 8, 9, 16 and 17 bytes, a long text, an empty text, letter case, a
/// carriage return in a key and as a whole key, bytes from 128 up, a
/// galactic text that is also an English key, and a repeated English word
/// whose first pair must win. None holds a double quote or a line feed, so
/// all can stand in a language file.
inline const std::vector<std::pair<std::string, std::string>> kEdgePairs = {
    {"hello", "neke"},
    {"friend", "zaka"},
    {"Hello", "upper"},
    {"hello", "second"},
    {"eightchr", "eight"},
    {"ninechars", "nine"},
    {"sixteen-letters!", "sixteen"},
    {"seventeen-letters", "seventeen"},
    {"sun", "a-rather-long-galactic-text-for-the-store"},
    {"nothing", ""},
    {"cr\r", "carriage"},
    {"\r", "r"},
    {"\xC3\xA9t\xC3\xA9", "summer"},
    {"neke", "greeting"},
};

}  // namespace kez::oracle
