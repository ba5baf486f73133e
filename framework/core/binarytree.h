// Node-structured binary files: nested nodes of raw bytes in one stream, with markers that open
// (0xFE) and close (0xFF) a node and escape (0xFD) a data byte. BinaryTree reads one node lazily;
// BinaryTreeWriter writes nodes with escaping. A tree, its children and its stream share one read
// position, so they are used by one thread at a time, one after the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <framework/core/declarations.h>

class BinaryTree
{
public:
    struct Point
    {
        int x { 0 };
        int y { 0 };
    };

    // The node starts at the stream's current position, just after its 0xFE.
    explicit BinaryTree(FileStreamPtr fin);

    BinaryTreeVec getChildren();

    void seek(uint32_t pos);
    void skip(uint32_t len);

    uint8_t getU8();
    uint16_t getU16();
    uint32_t getU32();
    uint64_t getU64();
    // With len 0 the length is read first as a 16-bit value.
    std::string getString(uint16_t len = 0);
    Point getPoint();

private:
    template <typename T> T getValue(const char* error);
    void readNodeData();
    // Skips the rest of a node whose 0xFE was just read, nested nodes included; iterative, so a
    // hostile file with deep nesting cannot exhaust the stack.
    void skipNode();

    FileStreamPtr m_fin;
    std::vector<uint8_t> m_buffer;
    int32_t m_pos { -1 };
    uint32_t m_startPos { 0 };
};

class BinaryTreeWriter
{
public:
    // Opens the root node (type 0) at once.
    explicit BinaryTreeWriter(FileStreamPtr fout);

    void startNode(uint8_t type);
    void endNode();

    void addU8(uint8_t value);
    void addU16(uint16_t value);
    void addU32(uint32_t value);
    void addString(std::string_view value);
    void addPosition(uint16_t x, uint16_t y, uint8_t z);
    void addPoint(const BinaryTree::Point& point);

private:
    void addEscaped(uint8_t byte);

    FileStreamPtr m_fout;
};
