/*
 * Stores SCPI header patterns as lists of parsed nodes and resolves incoming headers against them.
 * add splits a pattern into nodes that each carry a long form, a short form and optional and
 * suffix flags. It replaces an earlier entry that has the same long forms and query form. resolve
 * matches star headers by name alone. It tries other headers first after the previous command's
 * path, then from the root. It returns the first entry that matches, with its suffixes and the
 * path for the next header.
 */
#include "command_tree.h"

#include <cctype>
#include <stdexcept>

namespace kmrd::scpi {
namespace {

// The long form is the whole node upper-cased, and the short form keeps its capitals and digits:
// "WAVelength" gives "WAVELENGTH" and "WAV", and "TRACe#" gives "TRACE" and "TRAC" with
// takesSuffix set.
PatternNode ParseNode(std::string_view text) {
    PatternNode node;
    if (!text.empty() && text.back() == '#') {
        node.takesSuffix = true;
        text.remove_suffix(1);
    }
    for (char c : text) {
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        node.longForm.push_back(up);
        if (std::isupper(static_cast<unsigned char>(c)) ||
            std::isdigit(static_cast<unsigned char>(c)))
            node.shortForm.push_back(c);
    }
    if (node.longForm.empty())
        throw std::invalid_argument("empty node in command pattern");
    return node;
}

// Nodes of a pattern such as "SYSTem:ERRor[:NEXT]" (one optional node per bracket).
std::vector<PatternNode> ParseNodes(std::string_view text) {
    std::vector<PatternNode> nodes;
    // Trace of "SYSTem:ERRor[:NEXT]": "SYSTem" stops at the ':', which is then skipped, and
    // "ERRor" stops at '['. The bracket marks NEXT as optional, its ':' is skipped, and the
    // closing ']' is consumed. The result is three nodes, with the last one optional.
    size_t i = 0;
    while (i < text.size()) {
        bool optional = false;
        if (text[i] == '[') {
            optional = true;
            ++i;
        }
        if (i < text.size() && text[i] == ':')
            ++i;
        size_t end = i;
        while (end < text.size() && text[end] != ':' && text[end] != '[' && text[end] != ']')
            ++end;
        PatternNode node = ParseNode(text.substr(i, end - i));
        node.optional = optional;
        nodes.push_back(std::move(node));
        i = end;
        if (optional) {
            if (i >= text.size() || text[i] != ']')
                throw std::invalid_argument("unclosed optional node in command pattern");
            ++i;
        }
    }
    return nodes;
}

bool NodeMatches(const PatternNode &p, const HeaderNode &h) {
    if (h.name != p.shortForm && h.name != p.longForm)
        return false;
    // A negative suffix means none was written, so a header node with no suffix or with suffix 1
    // fits any node. Other suffixes need a '#' node: "TRAC2" matches "TRACe#" but not "TRACe".
    return p.takesSuffix || h.suffix < 0 || h.suffix == 1;
}

// Walks pattern and header together; an optional pattern node may be left out.
bool Match(const std::vector<PatternNode> &pattern, size_t pi, const std::vector<HeaderNode> &nodes,
           size_t hi, std::vector<int> &suffixes) {
    if (pi == pattern.size())
        return hi == nodes.size();
    // Taking the node is tried first, then skipping it if it is optional, so a header that fits
    // either way still finds a match.
    if (hi < nodes.size() && NodeMatches(pattern[pi], nodes[hi])) {
        suffixes[pi] = nodes[hi].suffix < 0 ? 1 : nodes[hi].suffix;
        if (Match(pattern, pi + 1, nodes, hi + 1, suffixes))
            return true;
    }
    if (pattern[pi].optional) {
        // A skipped optional node counts as suffix 1, which also overwrites whatever a failed
        // attempt above left in this slot.
        suffixes[pi] = 1;
        return Match(pattern, pi + 1, nodes, hi, suffixes);
    }
    return false;
}

} // namespace

void CommandTree::add(std::string_view pattern, Handler handler) {
    TreeEntry entry;
    entry.pattern = std::string(pattern);
    entry.handler = std::move(handler);
    // Only the nodes lose the trailing '?'; entry.pattern keeps the full text.
    if (!pattern.empty() && pattern.back() == '?') {
        entry.query = true;
        pattern.remove_suffix(1);
    }
    // A star command is one node whose short form equals its long form: "*IDN?" gives "IDN",
    // marked common and query.
    if (!pattern.empty() && pattern.front() == '*') {
        entry.common = true;
        PatternNode node;
        for (char c : pattern.substr(1))
            node.longForm.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
        node.shortForm = node.longForm;
        entry.nodes.push_back(std::move(node));
    } else {
        if (!pattern.empty() && pattern.front() == ':')
            pattern.remove_prefix(1);
        entry.nodes = ParseNodes(pattern);
    }
    // Only long forms are compared, so "INITiate:IMMediate" replaces "INITiate[:IMMediate]" even
    // though its optional flags differ.
    for (TreeEntry &old : entries_) {
        if (old.common == entry.common && old.query == entry.query &&
            old.nodes.size() == entry.nodes.size()) {
            bool same = true;
            for (size_t i = 0; i < old.nodes.size() && same; ++i)
                same = old.nodes[i].longForm == entry.nodes[i].longForm;
            if (same) {
                // The replacement keeps the earlier entry's place in matching order.
                old = std::move(entry);
                return;
            }
        }
    }
    entries_.push_back(std::move(entry));
}

Resolution CommandTree::resolve(const Header &header,
                                const std::vector<HeaderNode> &current) const {
    Resolution r;
    if (header.common) {
        for (const TreeEntry &e : entries_)
            if (e.common && e.query == header.query &&
                e.nodes[0].longForm == header.nodes[0].name) {
                r.entry = &e;
                r.suffixes = {1};
                break;
            }
        r.path = current; // common commands leave the path alone
        return r;
    }
    // A relative header continues the previous command's path; when that names nothing,
    // it is tried from the root, as most instruments do.
    std::vector<std::vector<HeaderNode>> candidates;
    // With path {SENSE} and header "WAV:STAR", the header is tried as SENSE:WAV:STAR first and as
    // WAV:STAR second.
    if (!header.absolute && !current.empty()) {
        std::vector<HeaderNode> joined = current;
        joined.insert(joined.end(), header.nodes.begin(), header.nodes.end());
        candidates.push_back(std::move(joined));
    }
    candidates.push_back(header.nodes);
    for (const std::vector<HeaderNode> &nodes : candidates) {
        for (const TreeEntry &e : entries_) {
            // Set and query forms are separate entries, so a query header never reaches a set
            // pattern.
            if (e.common || e.query != header.query)
                continue;
            std::vector<int> suffixes(e.nodes.size(), 1);
            if (Match(e.nodes, 0, nodes, 0, suffixes)) {
                r.entry = &e;
                r.suffixes = std::move(suffixes);
                // The path is the pattern's, leaf left out: after "FORM REAL" (an implied
                // FORMat:DATA) the next header continues under FORMat.
                for (size_t i = 0; i + 1 < e.nodes.size(); ++i)
                    r.path.push_back(
                        {e.nodes[i].longForm, e.nodes[i].takesSuffix ? r.suffixes[i] : -1});
                return r;
            }
        }
    }
    // Nothing matched: entry stays null and the path stays empty.
    return r;
}

} // namespace kmrd::scpi
