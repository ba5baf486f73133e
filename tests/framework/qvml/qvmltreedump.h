// A readable text of a markup tree for the fixture tests, one line per node:
//   <two spaces per depth><tag, or "-" when untagged> @<line>[ unique][ null][ = "<raw value>"]
// The raw value is shown with \n, \r, \t, \\ and \" escaped. The document's variables follow a
// line "--- variables", one '$<name> = "<text>"' per line, sorted by name.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include <framework/qvml/qvmldocument.h>

namespace qvmltest {

inline std::string quoted(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text) {
        switch (c) {
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            default:
                out += c;
                break;
        }
    }
    return out + "\"";
}

inline void dumpNode(const QVMLNode& node, const int depth, std::string& out)
{
    out.append(2 * depth, ' ');
    out += node.hasTag() ? node.tag() : "-";
    const std::string& source = node.source();
    if (const size_t colon = source.rfind(':'); colon != std::string::npos)
        out += " @" + source.substr(colon + 1);
    if (node.isUnique())
        out += " unique";
    if (node.isNull())
        out += " null";
    if (node.hasValue())
        out += " = " + quoted(node.rawValue());
    out += '\n';
    for (int i = 0; i < node.size(); ++i)
        dumpNode(*node.get(i), depth + 1, out);
}

inline std::string dumpDocument(const QVMLDocument& document)
{
    std::string out;
    for (int i = 0; i < document.size(); ++i)
        dumpNode(*document.get(i), 0, out);
    if (!document.getVariables().empty()) {
        std::vector<std::pair<std::string, std::string>> variables(
            document.getVariables().begin(), document.getVariables().end());
        std::sort(variables.begin(), variables.end());
        out += "--- variables\n";
        for (const auto& [name, text] : variables)
            out += "$" + name + " = " + quoted(text) + "\n";
    }
    return out;
}

// First difference of two trees as they read: tags, values after quote removal, null flags,
// unique flags of tagged nodes (an untagged node is never looked up, so its flag has no meaning)
// and children; empty when they are the same.
inline std::string treeDifference(const QVMLNode& a, const QVMLNode& b, const std::string& path)
{
    const std::string here = path + "/" + (a.hasTag() ? a.tag() : "-");
    if (a.tag() != b.tag())
        return here + ": tag '" + a.tag() + "' vs '" + b.tag() + "'";
    if (a.value<std::string>() != b.value<std::string>())
        return here + ": value " + quoted(a.value<std::string>()) + " vs " + quoted(b.value<std::string>());
    if (a.isNull() != b.isNull())
        return here + ": null flag";
    if (a.hasTag() && a.isUnique() != b.isUnique())
        return here + ": unique flag";
    if (a.size() != b.size())
        return here + ": " + std::to_string(a.size()) + " vs " + std::to_string(b.size()) + " children";
    for (int i = 0; i < a.size(); ++i) {
        if (std::string difference = treeDifference(*a.get(i), *b.get(i), here + "[" + std::to_string(i) + "]");
            !difference.empty())
            return difference;
    }
    return {};
}

} // namespace qvmltest
