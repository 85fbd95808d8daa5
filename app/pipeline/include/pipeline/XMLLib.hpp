// XMLLib: the reader of the program's preset and format-detail files. It is not a general
// XML parser: a file is a list of lines separated by CR LF; a block (a "selection") is the
// text between "<Name>" and the next "</Name>"; a value is read from a one-line element
// <Name value="..." />. It never writes a file.
//
// Errors are raised as RunTimeError: 53 "File Not Found" from XMLLoadFormFile, 1001 "XML
// Data Not Found, or Not Loaded" from every member that needs loaded data, 9 "Subscript out
// of range" from XMLSelectionName with a bad index. A malformed element gives an empty
// string, not an error.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "pipeline/RunTimeError.hpp"

namespace pipeline {

class XMLLib {
  public:
    // The value of element ValueName in the text XMLDOC: the first line containing
    // "<" & ValueName (any case), ending in "/>", whose ValueKey (any case) is followed by a
    // double-quoted value. An empty quoted value gives DefaultValue; anything malformed "".
    QString GetSelectionValue(const QString& XMLDOC, const QString& ValueName,
                              const QString& ValueKey, const QString& DefaultValue) const;
    bool SelectionExists(const QString& SelectionName) const;
    // The text between "<SelectionName>" and the next "</SelectionName>" (any case), without
    // a leading CR LF; "" when either tag is missing.
    QString GetSelection(const QString& SelectionName) const;
    // Loads a file's bytes as Windows-1252 text.
    void XMLLoadFormFile(const QString& FileName);

    const QString& XMLData() const { return data_; }
    void setXMLData(const QString& vNewValue);
    // Empties the text and clears the loaded flag; names, version and encoding stay.
    void XMLReset();

    QString XMLVersion() const;
    void setXMLVersion(const QString& vNewValue) { version_ = vNewValue; }
    QString XMLEncoding() const;
    void setXMLEncoding(const QString& vNewValue) { encoding_ = vNewValue; }
    bool XMLLoaded() const { return loaded_; }
    // The index of the last name (-1 for none): loop from 0 to it inclusive.
    int16_t XMLSelectionCount() const;
    QString XMLSelectionName(int16_t Index) const;

  private:
    void CheckLoaded() const;
    void ParseXmlHeader();
    void BuildSelectionList();

    QString data_;
    QString version_;
    QString encoding_;
    bool loaded_ = false;
    int16_t lastNameIndex_ = -1;
    QStringList names_;
};

// The process-wide reader the list fillers use.
XMLLib& PresetReader();

}  // namespace pipeline
