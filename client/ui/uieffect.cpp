/*
 * Applies the effect's own style keys, hands every other key to the handling shared by thing
 * widgets, then lets UIWidget read the same style node.
 */
#include "uieffect.h"

void UIEffect::setEffectId(const int id)
{
    setThingId(id);
}

void UIEffect::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            setEffectVisible(node->value<bool>());
        else
            applySharedTag(node);
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
