#pragma once

namespace store {

// What a change to a row file was, as the program that made it tells it.
enum class ChangeKind {
    Other,   // a replacement that did not say
    Insert,  // 登録
    Remove,  // 削除
    Replace, // 上書
    Import,  // the ten row files from a table
    Undo,    // a change taken back
    Sort,    // the records put in reading order
};

} // namespace store
