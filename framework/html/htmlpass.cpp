// The text of widgets built from HTML, and the deferred HTML pass. Setting such a widget's text
// applies the CSS white-space rules and queues the widget; the pass, run once per dispatcher
// cycle, sizes and places every queued widget within a budget and hands what is left to the next
// poll, so that widgets re-queuing each other never keep the logic thread from drawing a frame.
// Logic thread only: the pass state below is not locked.
#include <array>

#include <framework/events/eventdispatcher.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "htmllayout.h"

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
            HtmlLayout::clearUpdateFlags(*widget);
            if (layout)
                widget->layoutHtmlInline();
            if (alignment && !widget->isDestroyed())
                HtmlLayout::anchor(*widget);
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

} // namespace

void HtmlLayout::applyWhiteSpace(UIWidget& w, const HtmlTextContext& context)
{
    w.m_htmlTextNode = context.textNode;

    // A text node wraps by its element's options.
    UIWidget& options = context.textNode && w.m_parent ? *w.m_parent : w;
    if (!context.hasOverflowWrap)
        options.m_overflowWrap = 0;
    if (!context.hasWordBreak)
        options.m_wordBreak = 0;
    w.setProp(UIWidget::PropTextHorizontalAutoResize, false);
    w.setProp(UIWidget::PropTextVerticalAutoResize, false);

    const bool keepLeading = !w.m_text.empty() && isBlank(w.m_text.front()) && context.inlineBefore;
    const bool keepTrailing = !w.m_text.empty() && isBlank(w.m_text.back()) && context.inlineAfter;

    const WhiteSpaceRule& rule = whiteSpaceRule(context.whiteSpace);
    w.setProp(UIWidget::PropTextWrap, rule.wrap);
    w.setProp(UIWidget::PropTextHorizontalAutoResize, rule.autoResize);
    w.setProp(UIWidget::PropTextVerticalAutoResize, rule.autoResize);

    std::string text = w.m_text;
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
    w.m_text = std::move(text);
    w.measureHtmlText();
}

void HtmlLayout::scheduleUpdate(UIWidget& w, const uint64_t flag)
{
    if ((flag != UIWidget::PropHtmlLayoutScheduled && flag != UIWidget::PropHtmlAlignmentScheduled) || !w.isOnHtml()
        || w.isDestroyed())
        return;
    HtmlPassState& state = passState();
    if (!w.hasProp(UIWidget::PropHtmlLayoutScheduled) && !w.hasProp(UIWidget::PropHtmlAlignmentScheduled))
        state.pending.push_back(w.static_self_cast());
    w.setProp(flag, true);
    if (!state.scheduled)
        postHtmlPass();
}

void HtmlLayout::clearUpdateFlags(UIWidget& w)
{
    if (w.hasProp(UIWidget::PropHtmlAlignmentScheduled) && w.m_parent)
        w.m_parent->m_childrenAlignmentQueued = false;
    w.setProp(UIWidget::PropHtmlLayoutScheduled, false);
    w.setProp(UIWidget::PropHtmlAlignmentScheduled, false);
}

uint32_t HtmlLayout::generation()
{
    return passState().generation;
}

size_t HtmlLayout::pendingUpdateCount()
{
    return passState().pending.size();
}

void HtmlLayout::clearUpdates()
{
    HtmlPassState& state = passState();
    for (const UIWidgetPtr& widget : state.pending) {
        if (widget)
            clearUpdateFlags(*widget);
    }
    state.pending.clear();
    state.scheduled = false;
    state.ranThisCycle = false;
}

void HtmlLayout::refreshAutoSize(UIWidget& w, const bool alsoSiblings)
{
    if (!w.isOnHtml() || w.isDestroyed())
        return;
    UIWidgetPtr outermostWidth;
    UIWidgetPtr outermostHeight;
    for (UIWidgetPtr at = w.m_parent; at && at->isOnHtml(); at = at->m_parent) {
        if (at->m_cssWidth.unit == HtmlLength::FitContent)
            outermostWidth = at;
        if (at->m_cssHeight.unit == HtmlLength::FitContent)
            outermostHeight = at;
    }
    if (outermostWidth)
        outermostWidth->applyDimension(true, outermostWidth->m_cssWidth.unit, outermostWidth->m_cssWidth.value);
    if (outermostHeight)
        outermostHeight->applyDimension(false, outermostHeight->m_cssHeight.unit, outermostHeight->m_cssHeight.value);

    if (!alsoSiblings || !w.m_parent || w.m_parent == g_ui.getRootWidget())
        return;
    // Every child of a page's box asks this while the page is built: once all of them wait for
    // their placement, asking again changes nothing until one is placed or a child comes.
    if (w.m_parent->m_childrenAlignmentQueued)
        return;
    for (const UIWidgetPtr& sibling : w.m_parent->m_children)
        sibling->scheduleHtmlUpdate(UIWidget::PropHtmlAlignmentScheduled);
    w.m_parent->m_childrenAlignmentQueued = true;
}
