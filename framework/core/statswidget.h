// What the statistics report reads of a live widget. The widget toolkit implements it, so the core
// walks the widget tree without knowing the toolkit; used on the logic thread only.
#pragma once

#include <string>
#include <vector>

class StatsWidget
{
public:
    virtual ~StatsWidget() = default;

    virtual std::string statsId() const = 0;
    // The markup source the widget was made from.
    virtual std::string statsSource() const = 0;
    // The number of shared owners of the widget.
    virtual long statsUseCount() const = 0;
    virtual void statsChildren(std::vector<const StatsWidget*>& children) const = 0;
};
