// The text of widgets built from HTML, and the deferred HTML pass. Setting such a widget's text
// applies the CSS white-space rules and queues the widget; the pass, run once per dispatcher
// cycle, sizes and places every queued widget within a budget and hands what is left to the next
// poll, so that widgets re-queuing each other never keep the logic thread from drawing a frame.
// Also coloured text and the text outline, which every widget has. Logic thread only: the pass
// state below is not locked.
#include <charconv>
#include <regex>

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/stdext/string.h>

#include "uihtmlhooks.h"
#include "uimanager.h"
#include "uiwidget.h"

namespace {

// A pass handles at most this many queued entries in at most this many sweeps over the list.
constexpr size_t PassBudget = 2048;
constexpr int PassSweeps = 48;

struct HtmlPassState
{
    std::vector<UIWidgetPtr> pending;
    bool scheduled { false };
    // A pass ran in the current dispatcher cycle: a later one waits for the next poll, since
    // deferred events posted by deferred events would otherwise run in the same poll for ever.
    bool ranThisCycle { false };
    // Starts above 0, the generation of a record never resolved, so that such a record is never
    // taken for one resolved in the current pass.
    uint32_t generation { 1 };
    // Shared by every measurement of a text's natural size.
    std::vector<Point> glyphScratch;
};

HtmlPassState& passState()
{
    static HtmlPassState state;
    return state;
}

void runHtmlPass();

void nextGeneration(HtmlPassState& state)
{
    if (++state.generation == 0)
        state.generation = 1;
}

void postHtmlPass()
{
    HtmlPassState& state = passState();
    state.scheduled = true;
    if (state.ranThisCycle)
        g_dispatcher.addEventEx("HtmlPass", runHtmlPass);
    else
        g_dispatcher.deferEventEx("HtmlPass", runHtmlPass);
}

void markPassRan()
{
    HtmlPassState& state = passState();
    if (state.ranThisCycle)
        return;
    state.ranThisCycle = true;
    // Ready events run at the start of the next poll, so this opens the next cycle.
    g_dispatcher.addEventEx("HtmlPassCycle", [] { passState().ranThisCycle = false; });
}

void runHtmlPass()
{
    HtmlPassState& state = passState();
    markPassRan();
    if (state.pending.empty()) {
        nextGeneration(state);
        state.scheduled = false;
        return;
    }

    size_t processed = 0;
    for (int sweep = 0;; ++sweep) {
        std::vector<UIWidgetPtr> batch;
        batch.swap(state.pending);
        const size_t limit = std::max(processed, PassBudget);
        size_t handled = 0;
        for (; handled < batch.size() && processed + handled < limit; ++handled) {
            const UIWidgetPtr& widget = batch[handled];
            if (!widget || widget->isDestroyed())
                continue;
            const bool layout = widget->hasProp(UIWidget::PropHtmlLayoutScheduled);
            const bool alignment = widget->hasProp(UIWidget::PropHtmlAlignmentScheduled);
            widget->clearHtmlUpdateFlags();
            if (layout)
                widget->layoutHtmlInline();
            if (alignment && !widget->isDestroyed())
                widget->anchorHtmlWidget();
        }
        if (handled < batch.size()) {
            // The budget ran out: the rest keeps its place ahead of what was queued meanwhile.
            batch.erase(batch.begin(), batch.begin() + static_cast<std::ptrdiff_t>(handled));
            batch.insert(batch.end(), state.pending.begin(), state.pending.end());
            state.pending = std::move(batch);
            break;
        }
        processed += batch.size();
        if (state.pending.empty() || sweep >= PassSweeps - 1)
            break;
    }

    nextGeneration(state);
    if (state.pending.empty())
        state.scheduled = false;
    else
        postHtmlPass();
}

bool isBlank(const char c)
{
    return c == ' ' || (c >= 9 && c <= 13);
}

enum class Collapse : uint8_t
{
    None,
    Full,
    KeepLineFeeds,
};

struct WhiteSpaceRule
{
    std::string_view name;
    bool wrap;
    bool autoResize;
    bool dropLeadingBreak;
    Collapse collapse;
};

// "normal" and every unknown value take the last row.
constexpr std::array<WhiteSpaceRule, 5> WhiteSpaceRules { {
    { "pre", false, true, true, Collapse::None },
    { "pre-wrap", true, false, true, Collapse::None },
    { "pre-line", true, false, true, Collapse::KeepLineFeeds },
    { "nowrap", false, true, false, Collapse::Full },
    { "normal", true, false, false, Collapse::Full },
} };

const WhiteSpaceRule& whiteSpaceRule(const std::string_view name)
{
    for (const WhiteSpaceRule& rule : WhiteSpaceRules) {
        if (rule.name == name)
            return rule;
    }
    return WhiteSpaceRules.back();
}

std::string collapseWhiteSpace(const std::string& text, const Collapse collapse)
{
    const bool keepLineFeeds = collapse == Collapse::KeepLineFeeds;
    std::string out;
    out.reserve(text.size());
    bool inRun = false;
    for (char c : text) {
        if (c == '\t' || c == '\v' || c == '\f' || c == '\r')
            c = ' ';
        const bool joins = c == ' ' || (c == '\n' && !keepLineFeeds);
        if (joins) {
            if (!inRun)
                out.push_back(' ');
            inRun = true;
            continue;
        }
        inRun = false;
        out.push_back(c);
    }
    const std::string_view trimmed = keepLineFeeds ? " \t\r\f\v" : " \t\r\n\f\v";
    const size_t first = out.find_first_not_of(trimmed);
    if (first == std::string::npos)
        return {};
    const size_t last = out.find_last_not_of(trimmed);
    return out.substr(first, last - first + 1);
}

// One colour group: "{colour, text}". The colour part is greedy, so a text after the last comma
// of the group is the piece.
const std::regex& colorGroupPattern()
{
    static const std::regex pattern("\\{([^\\}]+),[ ]*([^\\}]+)\\}");
    return pattern;
}

const std::regex& textEventPattern()
{
    static const std::regex pattern("\\[text-event\\](.*?)\\[/text-event\\]");
    return pattern;
}

constexpr std::string_view TextEventOpenTag = "[text-event]";
constexpr char MarkedPieceByte = 0x01;

} // namespace

void UIWidget::applyHtmlWhiteSpace()
{
    if (!isOnHtml() || !s_htmlHooks)
        return;
    const HtmlTextContext context = s_htmlHooks->htmlTextContext(m_htmlNode);
    m_htmlTextNode = context.textNode;

    // A text node wraps by its element's options.
    UIWidget& options = context.textNode && m_parent ? *m_parent : *this;
    if (!context.hasOverflowWrap)
        options.m_overflowWrap = 0;
    if (!context.hasWordBreak)
        options.m_wordBreak = 0;
    setProp(PropTextHorizontalAutoResize, false);
    setProp(PropTextVerticalAutoResize, false);

    const bool keepLeading = !m_text.empty() && isBlank(m_text.front()) && context.inlineBefore;
    const bool keepTrailing = !m_text.empty() && isBlank(m_text.back()) && context.inlineAfter;

    const WhiteSpaceRule& rule = whiteSpaceRule(context.whiteSpace);
    setProp(PropTextWrap, rule.wrap);
    setProp(PropTextHorizontalAutoResize, rule.autoResize);
    setProp(PropTextVerticalAutoResize, rule.autoResize);

    std::string text = m_text;
    if (rule.dropLeadingBreak) {
        if (text.starts_with("\r\n"))
            text.erase(0, 2);
        else if (text.starts_with('\n'))
            text.erase(0, 1);
    }
    if (rule.collapse != Collapse::None) {
        text = collapseWhiteSpace(text, rule.collapse);
        if (text.empty()) {
            if (keepLeading || keepTrailing)
                text = " ";
        } else {
            if (keepLeading)
                text.insert(text.begin(), ' ');
            if (keepTrailing)
                text.push_back(' ');
        }
    }
    m_text = std::move(text);
    measureHtmlText();
}

void UIWidget::measureHtmlText()
{
    if (isOnHtml() && m_font)
        m_font->calculateGlyphsPositions(m_text, Fw::AlignTopLeft, passState().glyphScratch, &m_htmlTextSize);
}

void UIWidget::scheduleHtmlUpdate(const uint64_t flag)
{
    if ((flag != PropHtmlLayoutScheduled && flag != PropHtmlAlignmentScheduled) || !isOnHtml() || isDestroyed())
        return;
    HtmlPassState& state = passState();
    if (!hasProp(PropHtmlLayoutScheduled) && !hasProp(PropHtmlAlignmentScheduled))
        state.pending.push_back(static_self_cast());
    setProp(flag, true);
    if (!state.scheduled)
        postHtmlPass();
}

void UIWidget::clearHtmlUpdateFlags()
{
    if (hasProp(PropHtmlAlignmentScheduled) && m_parent)
        m_parent->m_childrenAlignmentQueued = false;
    setProp(PropHtmlLayoutScheduled, false);
    setProp(PropHtmlAlignmentScheduled, false);
}

uint32_t UIWidget::getHtmlLayoutGeneration()
{
    return passState().generation;
}

size_t UIWidget::getPendingHtmlUpdateCount()
{
    return passState().pending.size();
}

void UIWidget::clearHtmlUpdates()
{
    HtmlPassState& state = passState();
    for (const UIWidgetPtr& widget : state.pending) {
        if (widget)
            widget->clearHtmlUpdateFlags();
    }
    state.pending.clear();
    state.scheduled = false;
    state.ranThisCycle = false;
}

void UIWidget::refreshHtmlAutoSize(const bool alsoSiblings)
{
    if (!isOnHtml() || isDestroyed())
        return;
    UIWidgetPtr outermostWidth;
    UIWidgetPtr outermostHeight;
    for (UIWidgetPtr at = m_parent; at && at->isOnHtml(); at = at->m_parent) {
        if (at->m_cssWidth.unit == HtmlLength::FitContent)
            outermostWidth = at;
        if (at->m_cssHeight.unit == HtmlLength::FitContent)
            outermostHeight = at;
    }
    if (outermostWidth)
        outermostWidth->applyDimension(true, outermostWidth->m_cssWidth.unit, outermostWidth->m_cssWidth.value);
    if (outermostHeight)
        outermostHeight->applyDimension(false, outermostHeight->m_cssHeight.unit, outermostHeight->m_cssHeight.value);

    if (!alsoSiblings || !m_parent || m_parent == g_ui.getRootWidget())
        return;
    // Every child of a page's box asks this while the page is built: once all of them wait for
    // their placement, asking again changes nothing until one is placed or a child comes.
    if (m_parent->m_childrenAlignmentQueued)
        return;
    for (const UIWidgetPtr& sibling : m_parent->m_children)
        sibling->scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
    m_parent->m_childrenAlignmentQueued = true;
}

void UIWidget::setColoredText(const std::string& text, const bool silent)
{
    m_colorRanges.clear();
    m_wrappedColorRanges.clear();
    m_colorCoords.clear();
    m_textEventPieces.clear();
    m_textEvents.clear();
    const Color base = m_color;
    m_coloredTextBaseColor = base;

    std::string output;
    const auto appendPiece = [&](const std::string& piece, const Color& color) {
        std::string cleaned;
        if (piece.find(TextEventOpenTag) != std::string::npos) {
            size_t from = 0;
            for (auto it = std::sregex_iterator(piece.begin(), piece.end(), textEventPattern());
                 it != std::sregex_iterator(); ++it) {
                const std::smatch& match = *it;
                cleaned.append(piece, from, static_cast<size_t>(match.position(0)) - from);
                std::string content = match[1].str();
                const bool marked = !content.empty() && content.front() == MarkedPieceByte;
                if (marked)
                    content.erase(0, 1);
                const int start = static_cast<int>(output.size() + cleaned.size());
                m_textEventPieces.push_back({ content, start, start + static_cast<int>(content.size()), marked });
                cleaned += content;
                from = static_cast<size_t>(match.position(0) + match.length(0));
            }
            cleaned.append(piece, from);
        } else {
            cleaned = piece;
        }
        m_colorRanges.emplace_back(static_cast<int>(output.size()), color);
        output += cleaned;
    };

    size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), colorGroupPattern()); it != std::sregex_iterator();
         ++it) {
        const std::smatch& match = *it;
        const size_t at = static_cast<size_t>(match.position(0));
        if (at > from)
            appendPiece(text.substr(from, at - from), base);
        appendPiece(match[2].str(), Color(match[1].str()));
        from = at + static_cast<size_t>(match.length(0));
    }
    if (from < text.size())
        appendPiece(text.substr(from), base);

    if (hasProp(PropTextOnlyUpperCase))
        stdext::toupper(output);
    const std::string oldText = std::exchange(m_text, output);
    m_eventFreeText = std::move(output);
    updateText();
    if (!silent)
        onTextChange(m_text, oldText);
}

void UIWidget::setStroke(const int width, const Color& color)
{
    if (m_ttfSize > 0 && !m_ttfFile.empty()) {
        setTTFFont(m_ttfFile, m_ttfSize, width, color);
        return;
    }
    // A bitmap font made from a TrueType face is named base_size, perhaps followed by _s and more.
    if (m_font) {
        std::string name = m_font->getName();
        if (const size_t stroke = name.find("_s"); stroke != std::string::npos)
            name.erase(stroke);
        const size_t separator = name.rfind('_');
        if (separator != std::string::npos && separator > 0) {
            const std::string_view digits = std::string_view(name).substr(separator + 1);
            int size = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
            if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() && size > 0) {
                setTTFFont(name.substr(0, separator), size, width, color);
                return;
            }
        }
    }
    m_ttfStrokeWidth = width;
    m_ttfStrokeColor = color;
}
