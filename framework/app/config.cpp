/*
 * Keeps settings as the top-level nodes of a document and writes them back to the file they were
 * loaded from. Changes go through acceptsKey before the document is touched, so a refused key
 * leaves the earlier value in place. load records the file name that save later writes to, and a
 * failed parse is remembered until save has dealt with the old file. The document may be null
 * after unload, so readers test for it and writers create a new one.
 */
#include "config.h"

#include <filesystem>
#include <system_error>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/qvml/qvmlemitter.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/stdext/time.h>

Config::Config()
    : m_document(QVMLDocument::create())
{ }

// The name is recorded before the existence check, so a missing file returns false but a later
// save can still create it. After a failed parse the previous document stays, because the
// assignment is never reached.
bool Config::load(const std::string& file)
{
    const std::lock_guard lock(m_mutex);
    m_fileName = file;
    if (!g_resources.fileExists(file))
        return false;

    try {
        m_document = QVMLDocument::parse(file, {});
        m_unreadable = false;
        return true;
    } catch (const stdext::exception& e) {
        g_logger.error("Unable to parse configuration file '{}': {}", file, e.what());
        m_unreadable = true;
        return false;
    }
}

// Drops the settings in memory without saving them. Once the name is cleared, save returns false
// until another load.
bool Config::unload()
{
    const std::lock_guard lock(m_mutex);
    if (!isLoaded())
        return false;
    m_document.reset();
    m_fileName.clear();
    m_unreadable = false;
    return true;
}

// A settings file that did not parse still holds what the user saved; it is moved aside rather
// than written over, so it can be mended by hand.
void Config::keepUnreadableFile()
{
    // The flag is cleared before the move is tried, so there is one attempt for each failed load,
    // whatever its outcome.
    if (!m_unreadable)
        return;
    m_unreadable = false;

    namespace fs = std::filesystem;
    const std::string writeDir = g_resources.getWriteDir();
    const std::string realDir = g_resources.getRealDir(m_fileName);
    std::error_code error;
    if (writeDir.empty() || realDir.empty() || !fs::equivalent(writeDir, realDir, error))
        return; // it lies in a read-only folder of the search path, and the save does not touch it

    std::string name = m_fileName;
    // Leading slashes must go, as joining a path with an absolute one discards the left side:
    // "/a.cfg" would become that path itself instead of a file under the write folder.
    name.erase(0, name.find_first_not_of('/'));
    const fs::path original = fs::path(writeDir) / name;
    // With "a.cfg" the copy is "a.cfg.corrupt"; if that exists, the time is appended, so the copy
    // kept earlier is not replaced by the rename.
    fs::path kept = original.string() + ".corrupt";
    if (fs::exists(kept, error))
        kept = original.string() + ".corrupt-" + std::to_string(stdext::time());
    fs::rename(original, kept, error);
    if (error)
        g_logger.error("Unable to keep unreadable configuration file '{}': {}", original.string(), error.message());
    else
        g_logger.warning(
            "Configuration file '{}' could not be read; it was kept as '{}'", m_fileName, kept.filename().string());
}

bool Config::save()
{
    const std::lock_guard lock(m_mutex);
    if (m_fileName.empty())
        return false;
    // Must come before the write, which would otherwise replace the unparsed contents.
    keepUnreadableFile();
    if (!m_document)
        m_document = QVMLDocument::create();
    return m_document->save(m_fileName);
}

bool Config::saveUnlessBusy()
{
    // save locks the mutex a second time on this thread, which works because it is recursive.
    // Holding it here first means save cannot block.
    const std::unique_lock lock(m_mutex, std::try_to_lock);
    return lock.owns_lock() && save();
}

void Config::clear()
{
    const std::lock_guard lock(m_mutex);
    if (m_document)
        m_document->clear();
}

// tagProblem describes what is wrong with the key; an empty description means it can be used.
bool Config::acceptsKey(const std::string& key) const
{
    const std::string_view problem = QVMLEmitter::tagProblem(key);
    if (problem.empty())
        return true;
    // Saved, such a key would come back as another one at the next start and its value be lost.
    g_logger.error("Configuration key '{}' refused{}: {}; nothing was set", key,
        m_fileName.empty() ? std::string() : " in '" + m_fileName + "'", problem);
    return false;
}

void Config::setValue(const std::string& key, const std::string& value)
{
    const std::lock_guard lock(m_mutex);
    // An empty value removes the setting, so it reads back the same as one never set: getValue
    // gives an empty string for both. Removal needs no key check.
    if (value.empty()) {
        remove(key);
        return;
    }
    if (!acceptsKey(key))
        return;
    if (!m_document)
        m_document = QVMLDocument::create();
    m_document->addChild(QVMLNode::create(key, value));
}

void Config::setList(const std::string& key, const std::vector<std::string>& list)
{
    const std::lock_guard lock(m_mutex);
    // Checked before the removal, so a refused key does not cost the list already stored. An empty
    // list passes unchecked, as it only removes.
    if (!list.empty() && !acceptsKey(key))
        return;
    remove(key);
    if (list.empty())
        return;
    if (!m_document)
        m_document = QVMLDocument::create();
    const QVMLNodePtr node = QVMLNode::create(key, true);
    for (const auto& item : list)
        node->addValueChild(item);
    m_document->addChild(node);
}

std::string Config::getValue(const std::string& key)
{
    const QVMLNodePtr node = getNode(key);
    return node ? node->value<std::string>() : std::string();
}

std::vector<std::string> Config::getList(const std::string& key)
{
    std::vector<std::string> list;
    const QVMLNodePtr node = getNode(key);
    if (!node)
        return list;
    // Children without a value are left out, so the result can be shorter than getNodeSize for the
    // same key.
    for (const auto& child : node->children()) {
        if (!child->isNull())
            list.push_back(child->value<std::string>());
    }
    return list;
}

bool Config::exists(const std::string& key)
{
    return getNode(key) != nullptr;
}

void Config::remove(const std::string& key)
{
    const std::lock_guard lock(m_mutex);
    if (const QVMLNodePtr node = getNode(key))
        m_document->removeChild(node);
}

// Replaces what is stored under the key; a null node only removes it, since mergeNode then returns
// at once.
void Config::setNode(const std::string& key, const QVMLNodePtr& node)
{
    const std::lock_guard lock(m_mutex);
    if (node && !acceptsKey(key))
        return;
    remove(key);
    mergeNode(key, node);
}

void Config::mergeNode(const std::string& key, const QVMLNodePtr& node)
{
    const std::lock_guard lock(m_mutex);
    if (!node || !acceptsKey(key))
        return;
    if (!m_document)
        m_document = QVMLDocument::create();
    // The clone takes the new tag and the unique mark, so the node passed in keeps its own and can
    // be stored under several keys.
    const QVMLNodePtr copy = node->clone();
    copy->setTag(key);
    copy->setUnique(true);
    m_document->addChild(copy);
}

QVMLNodePtr Config::getNode(const std::string& key)
{
    return m_document ? m_document->get(key) : nullptr;
}

// Gives 0 both for a missing key and for a node without children; exists tells them apart.
int Config::getNodeSize(const std::string& key)
{
    const QVMLNodePtr node = getNode(key);
    return node ? node->size() : 0;
}

// A node already stored wins over the default. A default that is newly stored is written to the
// file at once when there is a file name, rather than waiting for the next save.
QVMLNodePtr Config::getOrCreateNode(const std::string& key, const QVMLNodePtr& defaultNode)
{
    const std::lock_guard lock(m_mutex);
    if (QVMLNodePtr node = getNode(key))
        return node;
    if (!defaultNode)
        return nullptr;
    // A refused key leaves the script its default to work with, kept nowhere.
    if (!acceptsKey(key))
        return defaultNode;
    setNode(key, defaultNode);
    if (!m_fileName.empty())
        save();
    return defaultNode;
}
