#pragma once

// The sparse store behind a string grid's Cells and Objects.

#include <QString>

#include <cstdint>
#include <unordered_map>

class TObject;

// The texts and object references of a grid's cells. Sparse: only cells holding a text or an object
// take memory, so a cell in the last row costs as much as one in the first. Addresses are not checked
// here; the grid checks them before it stores anything.
class CellStore {
public:
    QString Text(int col, int row) const;
    void SetText(int col, int row, const QString& text);
    TObject* Object(int col, int row) const;
    void SetObject(int col, int row, TObject* object);

    // Forgets every cell of the columns from col on, when the grid loses those columns.
    void DropColumnsFrom(int col);

    // Cells holding a text or an object.
    std::size_t Count() const { return cells_.size(); }

    // The packing of a cell's address into this store's key: row in the high half.
    static std::uint64_t Key(int col, int row) {
        return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(row)) << 32) |
               static_cast<std::uint32_t>(col);
    }

private:
    struct Cell {
        QString text;
        TObject* object = nullptr;
    };
    // An empty cell takes no entry, so clearing a cell gives its memory back.
    void Store(std::uint64_t key, Cell cell);

    std::unordered_map<std::uint64_t, Cell> cells_;
};
