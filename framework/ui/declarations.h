// Forward declarations and shared-pointer aliases of the widget toolkit.
#pragma once

#include <deque>
#include <memory>
#include <vector>

class UIManager;
class UIWidget;
class UILayout;
class UIAnchor;
class UIAnchorGroup;
class UIAnchorLayout;
class UIHtmlBox;

using UIWidgetPtr = std::shared_ptr<UIWidget>;
using UIWidgetWeakPtr = std::weak_ptr<UIWidget>;
using UILayoutPtr = std::shared_ptr<UILayout>;
using UIAnchorPtr = std::shared_ptr<UIAnchor>;
using UIAnchorGroupPtr = std::shared_ptr<UIAnchorGroup>;
using UIAnchorLayoutPtr = std::shared_ptr<UIAnchorLayout>;

using UIWidgetList = std::deque<UIWidgetPtr>;
using UIWidgetVector = std::vector<UIWidgetPtr>;
