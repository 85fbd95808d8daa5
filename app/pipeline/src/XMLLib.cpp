/*
 * Holds one preset text, decoded from Windows-1252, as a single string that every query searches
 * by tag or splits into lines at CR LF. XMLLoadFormFile reads a file and passes its text to
 * setXMLData. setXMLData stores the text, marks it loaded, then reads the version and encoding
 * from a "<?xml ... ?>" line and collects the name of every line that is a closing tag. Each query
 * starts with CheckLoaded, so it throws until a load succeeds and again after XMLReset. Every
 * failure is a thrown RunTimeError carrying an error code and a message.
 */
#include "pipeline/XMLLib.hpp"

#include <QFile>
#include <QFileInfo>

#include "pipeline/Windows1252.hpp"

namespace pipeline {
namespace {

// Only CR LF ends a line, so a bare LF stays inside a line and a tag written after one is not seen
// as starting its own line.
const QString kLineBreak = QStringLiteral("\r\n");

// A text of this size cannot be a preset file; reading it would only exhaust memory.
constexpr qint64 kLargestFile = qint64{64} << 20;

// QString::split would turn empty text into one empty line; returning no lines keeps the loops
// below from visiting one.
QStringList SplitLines(const QString& text) {
    if (text.isEmpty()) {
        return {};
    }
    return text.split(kLineBreak);
}

// Spaces only, as the file format trims; tabs and other blanks stay.
QString TrimSpaces(const QString& text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ') {
        ++first;
    }
    while (last > first && text[last - 1] == u' ') {
        --last;
    }
    return text.mid(first, last - first);
}

bool IsQuoted(const QString& text) {
    return text.startsWith(u'"') && text.endsWith(u'"');
}

}  // namespace

// Uses the first line of XMLDOC that contains "<" + ValueName anywhere, in any case, so a longer
// name with the same start also matches. For the line <Video Codec="x"/> and ValueKey "Codec", the
// "/>" is chopped, the key is found, and the key plus one more character (the "=") is skipped,
// which leaves "x" in quotes. A missing line, key or quotes gives an empty string, while "" gives
// DefaultValue.
QString XMLLib::GetSelectionValue(const QString& XMLDOC, const QString& ValueName,
                                  const QString& ValueKey, const QString& DefaultValue) const {
    CheckLoaded();
    QString line;
    bool found = false;
    const QString opening = u'<' + ValueName;
    for (const QString& piece : SplitLines(XMLDOC)) {
        if (piece.contains(opening, Qt::CaseInsensitive)) {
            line = TrimSpaces(piece);
            found = true;
            break;
        }
    }
    if (!found || !line.endsWith(QStringLiteral("/>"))) {
        return {};
    }
    line.chop(2);
    const qsizetype key = line.indexOf(ValueKey, 0, Qt::CaseInsensitive);
    if (key < 0) {
        return {};
    }
    const QString value = TrimSpaces(line.mid(key + ValueKey.size() + 1));
    if (value.isEmpty() || !IsQuoted(value)) {
        return {};
    }
    // A lone quote both starts and ends with '"', so IsQuoted passes it with size 1; this guard
    // turns it into an empty value.
    const QString inner = value.size() < 2 ? QString() : value.mid(1, value.size() - 2);
    return inner.isEmpty() ? DefaultValue : inner;
}

bool XMLLib::SelectionExists(const QString& SelectionName) const {
    CheckLoaded();
    // The closing tag is searched from one character past the opening tag's start, so "<Name>"
    // alone does not satisfy the check.
    const qsizetype opening = data_.indexOf(u'<' + SelectionName + u'>', 0, Qt::CaseInsensitive);
    if (opening < 0) {
        return false;
    }
    return data_.indexOf(QStringLiteral("</") + SelectionName + u'>', opening + 1,
                         Qt::CaseInsensitive) >= 0;
}

QString XMLLib::GetSelection(const QString& SelectionName) const {
    CheckLoaded();
    const QString openingTag = u'<' + SelectionName + u'>';
    const qsizetype opening = data_.indexOf(openingTag, 0, Qt::CaseInsensitive);
    if (opening < 0) {
        return {};
    }
    const qsizetype closing = data_.indexOf(QStringLiteral("</") + SelectionName + u'>',
                                            opening + 1, Qt::CaseInsensitive);
    if (closing < 0) {
        return {};
    }
    const qsizetype start = opening + openingTag.size();
    if (closing < start) {
        // A name holding "<" can make the closing tag start inside the opening one.
        throw RunTimeError(kErrorInvalidCall, QStringLiteral("Invalid procedure call or argument"));
    }
    QString text = data_.mid(start, closing - start);
    // Drops only the line break that follows the opening tag; the one before the closing tag stays
    // in the text.
    if (text.startsWith(kLineBreak)) {
        text.remove(0, 2);
    }
    return text;
}

void XMLLib::XMLLoadFormFile(const QString& FileName) {
    const QFileInfo info(FileName);
    if (FileName.isEmpty() || !info.isFile()) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("File Not Found"));
    }
    // The size is checked before any bytes are read, so an oversized file is refused without being
    // loaded.
    if (info.size() > kLargestFile) {
        throw RunTimeError(kErrorOutOfMemory, QStringLiteral("Out of memory"));
    }
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly)) {
        throw RunTimeError(kErrorFileNotFound, QStringLiteral("File Not Found"));
    }
    // Reads at most one byte past the limit, so a file that grew after the size check is still
    // caught without reading all of it.
    const QByteArray bytes = file.read(kLargestFile + 1);
    if (bytes.size() > kLargestFile) {
        throw RunTimeError(kErrorOutOfMemory, QStringLiteral("Out of memory"));
    }
    setXMLData(DecodeWindows1252(bytes));
}

void XMLLib::setXMLData(const QString& vNewValue) {
    data_ = vNewValue;
    loaded_ = true;
    ParseXmlHeader();
    BuildSelectionList();
}

// The version, encoding and names stay stored, but every accessor checks loaded_ first, so none of
// them can be reached.
void XMLLib::XMLReset() {
    data_.clear();
    loaded_ = false;
}

QString XMLLib::XMLVersion() const {
    CheckLoaded();
    return version_;
}

QString XMLLib::XMLEncoding() const {
    CheckLoaded();
    return encoding_;
}

int16_t XMLLib::XMLSelectionCount() const {
    CheckLoaded();
    // This is the index of the last name, one less than the number of names, and -1 when there are
    // none.
    return lastNameIndex_;
}

QString XMLLib::XMLSelectionName(int16_t Index) const {
    CheckLoaded();
    // Valid indices run from 0 to lastNameIndex_; with no names, every index throws.
    if (Index < 0 || Index > lastNameIndex_) {
        throw RunTimeError(kErrorSubscript, QStringLiteral("Subscript out of range"));
    }
    return names_[Index];
}

void XMLLib::CheckLoaded() const {
    if (!loaded_) {
        throw RunTimeError(kErrorNotLoaded, QStringLiteral("XML Data Not Found, or Not Loaded"));
    }
}

// The header is the first line that, after its spaces are trimmed, starts with "<?xml" and ends
// with "?>". It is split at single spaces, and only the keys version and encoding are read, in any
// case. A value not wrapped in quotes clears version_ and ends the scan.
void XMLLib::ParseXmlHeader() {
    QString header;
    bool found = false;
    for (const QString& piece : SplitLines(data_)) {
        const QString line = TrimSpaces(piece);
        if (line.startsWith(QStringLiteral("<?xml")) && line.endsWith(QStringLiteral("?>"))) {
            header = line;
            found = true;
            break;
        }
    }
    if (!found) {
        encoding_.clear();
        version_.clear();
        return;
    }
    for (const QString& attribute : header.split(u' ')) {
        const qsizetype equals = attribute.indexOf(u'=');
        if (equals < 0) {
            continue;
        }
        const QString key = TrimSpaces(attribute.left(equals)).toLower();
        if (key != QStringLiteral("version") && key != QStringLiteral("encoding")) {
            continue;
        }
        const QString value = attribute.mid(equals + 1);
        if (!IsQuoted(value)) {
            version_.clear();
            return;
        }
        (key == QStringLiteral("version") ? version_ : encoding_) =
            value.size() < 2 ? QString() : value.mid(1, value.size() - 2);
    }
}

// Each line that, with spaces trimmed and tabs removed, starts with "</" and ends with ">" adds
// the text between them. For example "</Video>" gives "Video". Duplicates are kept in file order.
void XMLLib::BuildSelectionList() {
    lastNameIndex_ = -1;
    names_.clear();
    for (const QString& piece : SplitLines(data_)) {
        const QString line = TrimSpaces(piece).remove(u'\t');
        if (!line.startsWith(QStringLiteral("</")) || !line.endsWith(u'>') || line.size() < 3) {
            continue;
        }
        // The check comes before the increment, so lastNameIndex_ never goes past the 16-bit
        // range.
        if (lastNameIndex_ == INT16_MAX) {
            // The name index is a 16-bit number.
            throw RunTimeError(kErrorOverflow, QStringLiteral("Overflow"));
        }
        ++lastNameIndex_;
        names_.append(line.mid(2, line.size() - 3));
    }
}

// A function-local static: every caller shares the one reader, built on the first call.
XMLLib& PresetReader() {
    static XMLLib reader;
    return reader;
}

}  // namespace pipeline
