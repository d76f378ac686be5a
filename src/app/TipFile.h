#pragma once
// The quick tips of a downloaded tip file: every Tip element, at any depth,
// gives one tip from its Text and URL children. "%Lang%" and "%PID%" in the
// file stand for the language code and the partner id.
#include <optional>
#include <string>
#include <vector>

struct QuickTip {
    std::wstring text; // label markup
    std::wstring url;  // may be empty
};

// The tips of the file; none when it cannot be read or holds no tip.
std::optional<std::vector<QuickTip>> ReadTipFile(const std::wstring& path, const std::wstring& language,
                                                 const std::wstring& partnerId);

// The tips of the language's file in the data folder, else of the English
// one; empty when neither gives any.
std::vector<QuickTip> LoadTips(const std::wstring& dataFolder, const std::wstring& language,
                               const std::wstring& partnerId);
