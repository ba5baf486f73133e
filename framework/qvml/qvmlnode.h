// One node of a QVML markup tree: a tag, the value as written in the file and ordered children.
// Nodes are always held by shared pointers and may be shared between parents. A tree is used by one
// thread at a time; nothing here locks.
#pragma once

#include <string>
#include <string_view>
#include <typeinfo>

#include <framework/stdext/cast.h>

#include "declarations.h"
#include "qvmlexception.h"

class QVMLNode : public std::enable_shared_from_this<QVMLNode>
{
public:
    virtual ~QVMLNode();

    static QVMLNodePtr create(const std::string& tag = {}, bool unique = false);
    static QVMLNodePtr create(const std::string& tag, const std::string& value);
    // Without this a literal value would pick the unique-flag overload.
    static QVMLNodePtr create(const std::string& tag, const char* value) { return create(tag, std::string(value)); }

    const std::string& tag() const { return m_tag; }
    // The value as written: surrounding quotes and escapes kept (value<std::string>() removes them).
    const std::string& rawValue() const { return m_value; }
    const std::string& source() const { return m_source; }
    bool isUnique() const { return m_unique; }
    bool isNull() const { return m_null; }
    bool hasTag() const { return !m_tag.empty(); }
    bool hasValue() const { return !m_value.empty(); }

    void setTag(const std::string& tag);
    void setValue(const std::string& value) { m_value = value; }
    void setSource(const std::string& source) { m_source = source; }
    void setUnique(bool unique);
    void setNull(bool null) { m_null = null; }

    // Lookups see only present children (null flag clear), except the ones by index.
    bool hasChildren() const;
    QVMLNodeList children() const;
    QVMLNodePtr get(const std::string& tag) const;
    QVMLNodePtr at(const std::string& tag) const;
    QVMLNodePtr get(int index) const;
    QVMLNodePtr at(int index) const;
    // The number of children, null ones included.
    int size() const { return static_cast<int>(m_children.size()); }

    // A child with a tag that is already present replaces (and may merge with) the earlier one
    // when either of the two is unique; see the source for the exact rule.
    void addChild(const QVMLNodePtr& node);
    bool removeChild(const QVMLNodePtr& node);
    bool replaceChild(const QVMLNodePtr& oldChild, const QVMLNodePtr& newChild);
    void clear();

    QVMLNodePtr clone() const;
    void merge(const QVMLNodePtr& other);
    void copy(const QVMLNodePtr& other);
    void addValueChild(const std::string& text);
    void addTaggedChild(const std::string& tag, const std::string& text);

    template <typename T> T value() const
    {
        T result {};
        if (!castValue(m_value, result))
            throwCastError(typeid(T));
        return result;
    }

    template <typename T> T valueAt(const std::string& tag, const T& defaultValue) const
    {
        const QVMLNodePtr node = get(tag);
        if (node && !node->isNull())
            return node->value<T>();
        return defaultValue;
    }

    // Substitutes variable references in this subtree, with globals as the outermost scope.
    void resolveVariables(const QVMLVariables& globals);

    virtual std::string emit() const;

protected:
    QVMLNode();

private:
    class TagIndex;
    friend class QVMLEmitter;

    // Conversions of the value text; each returns false when the text is not accepted.
    static bool castValue(const std::string& text, std::string& out);
    static bool castValue(const std::string& text, bool& out);
    static bool castValue(const std::string& text, int& out);
    static bool castValue(const std::string& text, float& out);
    static bool castValue(const std::string& text, double& out);
    template <typename T> static bool castValue(const std::string& text, T& out) { return stdext::cast(text, out); }
    [[noreturn]] void throwCastError(const std::type_info& type) const;

    TagIndex* index() const;
    size_t findReplaceable(const QVMLNode& node) const;
    void appendChild(const QVMLNodePtr& node);
    void putInPlace(size_t pos, const QVMLNodePtr& node);
    void markChanged() const;

    QVMLNodeList m_children;
    std::string m_tag;
    std::string m_value;
    std::string m_source;
    bool m_unique { false };
    bool m_null { false };

    // How many child lists hold this node: only then can a change of its tag or unique flag stale an
    // index of tags.
    int m_parentCount { 0 };
    // Built for long child lists only, so that adding and looking up children stays linear overall.
    mutable std::unique_ptr<TagIndex> m_index;
};
