// One settings file held in memory as a markup document: each top-level child is a setting whose
// tag is its key. Scripts create and use these on the logic thread; the signal watcher may write
// one out at a forced exit, so the changes and the writes hold its lock.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <framework/luaengine/luaobject.h>
#include <framework/qvml/declarations.h>

#include "declarations.h"

class Config : public LuaObject
{
public:
    Config();

    bool load(const std::string& file);
    bool unload();
    bool save();
    // Saves from another thread while the logic thread may be stuck: false, without waiting, when a
    // change or a write holds the settings at this moment.
    bool saveUnlessBusy();
    void clear();

    void setValue(const std::string& key, const std::string& value);
    void setList(const std::string& key, const std::vector<std::string>& list);
    std::string getValue(const std::string& key);
    std::vector<std::string> getList(const std::string& key);
    bool exists(const std::string& key);
    void remove(const std::string& key);

    void setNode(const std::string& key, const QVMLNodePtr& node);
    void mergeNode(const std::string& key, const QVMLNodePtr& node);
    QVMLNodePtr getNode(const std::string& key);
    int getNodeSize(const std::string& key);
    QVMLNodePtr getOrCreateNode(const std::string& key, const QVMLNodePtr& defaultNode);

    bool isLoaded() const { return !m_fileName.empty() && m_document; }
    const std::string& getFileName() const { return m_fileName; }

private:
    void keepUnreadableFile();
    // False, with a logged error, for a key that the file could not give back as this key.
    bool acceptsKey(const std::string& key) const;

    // Recursive: the changes call one another (setNode removes, then merges) and save.
    mutable std::recursive_mutex m_mutex;
    std::string m_fileName;
    QVMLDocumentPtr m_document;
    // The file under m_fileName exists but did not parse; it is kept aside before the first write.
    bool m_unreadable { false };
};
