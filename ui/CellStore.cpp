// The sparse cell store.
#include "ui/CellStore.h"

#include <utility>

// Keeps a cell's text and object in one map entry. Each setter carries the other half over and
// passes both to Store, which erases the entry once both are empty.
QString CellStore::Text(int col, int row) const {
    const auto it = cells_.find(Key(col, row));
    return it == cells_.end() ? QString() : it->second.text;
}

TObject* CellStore::Object(int col, int row) const {
    const auto it = cells_.find(Key(col, row));
    return it == cells_.end() ? nullptr : it->second.object;
}

void CellStore::SetText(int col, int row, const QString& text) {
    const std::uint64_t key = Key(col, row);
    const auto it = cells_.find(key);
    Store(key, {text, it == cells_.end() ? nullptr : it->second.object});
}

void CellStore::SetObject(int col, int row, TObject* object) {
    const std::uint64_t key = Key(col, row);
    const auto it = cells_.find(key);
    Store(key, {it == cells_.end() ? QString() : it->second.text, object});
}

void CellStore::Store(std::uint64_t key, Cell cell) {
    if (cell.text.isEmpty() && !cell.object) {
        cells_.erase(key);
        return;
    }
    cells_.insert_or_assign(key, std::move(cell));
}

void CellStore::DropColumnsFrom(int col) {
    std::erase_if(cells_, [col](const auto& entry) {
        // The column is the key's low half: row 2, column 5 packs to 0x200000005 and the narrowing
        // cast leaves 5, so DropColumnsFrom(5) erases it and DropColumnsFrom(6) keeps it.
        return static_cast<int>(static_cast<std::uint32_t>(entry.first)) >= col;
    });
}
