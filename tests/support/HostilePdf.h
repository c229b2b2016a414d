#pragma once
// PDFs of a few kilobytes whose pages make a text extractor work for ever or
// take all memory, each after an ordinary first page ("First page words").
#include <QByteArray>

namespace testsupport {

// The second page's content is one string of more than a gigabyte, made of
// a one-megabyte stream named over and over in the page's content array.
QByteArray pdfWithHugeStringPage();

// The second page draws a form that draws another ten times, nine levels
// deep: a billion text drawings.
QByteArray pdfWithEndlessPage();

} // namespace testsupport
