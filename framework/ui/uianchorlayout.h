// The layout that ties edges of a child to edges of its parent, of a sibling or of its neighbours.
// A pass places every anchored child after the widgets it hangs on and reports a cycle instead of
// looping. Logic thread.
#pragma once

#include <string>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/const.h>

#include "uilayout.h"

class UIAnchor
{
public:
    UIAnchor(const Fw::AnchorEdge anchoredEdge, std::string hookedWidgetId, const Fw::AnchorEdge hookedEdge)
        : m_anchoredEdge(anchoredEdge)
        , m_hookedEdge(hookedEdge)
        , m_hookedWidgetId(std::move(hookedWidgetId))
    { }
    virtual ~UIAnchor() = default;

    Fw::AnchorEdge getAnchoredEdge() const { return m_anchoredEdge; }
    Fw::AnchorEdge getHookedEdge() const { return m_hookedEdge; }
    const std::string& getHookedWidgetId() const { return m_hookedWidgetId; }
    void setHook(std::string hookedWidgetId, const Fw::AnchorEdge hookedEdge)
    {
        m_hookedWidgetId = std::move(hookedWidgetId);
        m_hookedEdge = hookedEdge;
    }

    virtual UIWidgetPtr getHookedWidget(const UIWidgetPtr& widget, const UIWidgetPtr& parentWidget) const;
    virtual int getHookedPoint(const UIWidgetPtr& hookedWidget, const UIWidgetPtr& parentWidget) const;

private:
    Fw::AnchorEdge m_anchoredEdge;
    Fw::AnchorEdge m_hookedEdge;
    std::string m_hookedWidgetId;
};

class UIAnchorGroup
{
public:
    // Whether the group changed: an anchor of the same edge is rewritten, "none" adds nothing.
    bool addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void addAnchor(const UIAnchorPtr& anchor);
    const std::vector<UIAnchorPtr>& getAnchors() const { return m_anchors; }
    void clearAnchors() { m_anchors.clear(); }
    bool isUpdated() const { return m_updated; }
    void setUpdated(const bool updated) { m_updated = updated; }

private:
    std::vector<UIAnchorPtr> m_anchors;
    bool m_updated { true };
};

class UIAnchorLayout : public UILayout
{
public:
    using UILayout::UILayout;

    void addAnchor(const UIWidgetPtr& widget, Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId,
        Fw::AnchorEdge hookedEdge);
    // An anchor of the caller's own kind: it takes the place of the widget's anchor of the same
    // edge, or joins its group (made when the widget has none), then the children are placed again.
    void addAnchor(const UIWidgetPtr& widget, const UIAnchorPtr& anchor);
    void removeAnchors(const UIWidgetPtr& widget);
    bool hasAnchors(const UIWidgetPtr& widget) const { return m_anchorsGroups.contains(widget); }
    UIAnchorGroupPtr getAnchorGroup(const UIWidgetPtr& widget) const;
    void centerIn(const UIWidgetPtr& widget, const std::string& hookedWidgetId);
    void fill(const UIWidgetPtr& widget, const std::string& hookedWidgetId);

    void addWidget(const UIWidgetPtr& widget) override;
    void removeWidget(const UIWidgetPtr& widget) override;
    bool isUIAnchorLayout() const override { return true; }

protected:
    bool internalUpdate() override;
    virtual bool updateWidget(const UIWidgetPtr& widget, const UIAnchorGroupPtr& anchorGroup, UIWidgetPtr first);

private:
    // How long a chain of widgets hanging on each other one pass follows before it stops with an
    // error, so that a markup file of endless sibling chains cannot overflow the stack.
    static constexpr int MaxHookDepth = 2000;

    absl::flat_hash_map<UIWidgetPtr, UIAnchorGroupPtr> m_anchorsGroups;
    int m_hookDepth { 0 };
};
