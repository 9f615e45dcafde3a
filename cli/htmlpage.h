#pragma once

#include "core/messages.h"
#include "store/personrecord.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDir>
#include <QString>

#include <array>

class QIODevice;

namespace cli {

// The captions the card gives its fields, in record order, as the window's
// labels read; a field the window shows without a label of its own (読み,
// 字読み, 区分) goes by its field name, and each of the three 仕官 and 官位
// boxes by the one label the three share.
const std::array<QString, store::kFieldCount>& cardCaptions();
// The caption of 享年, which the card works out and no record holds.
QString ageCaption();

// One person as the page carries them, ending in a line feed: 享年 as the
// card works it out, the numbers 生年 and 没年 spell (empty when they spell
// none) and the card's 22 texts, tab-separated. Written so that no text of
// the record can become markup or end the element holding it: a backslash is
// \\, a line break \n, "<" \l, a control character \cHH and a byte CP932
// does not read \xHH.
QByteArray pagePersonLine(QByteArrayView record);

// velunka html [folder] [-o file]: the folder's persons as one page that
// needs nothing else, written to output (standardOutput when output is empty
// or "-"). Reads only. Returns the exit code.
int runHtml(const QString& given, const QString& output, const QDir& current, QIODevice& standardOutput,
            core::Messages& messages);

} // namespace cli
