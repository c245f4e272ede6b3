/*
 * Checks two pure functions on file names with tables of input and expected output: one picks a
 * MIME type from the extension, the other puts a number into a name. They treat a leading dot
 * differently, as each table shows.
 */
#include "features/files/file_names.h"

#include <gtest/gtest.h>

using namespace halvestra;

namespace {

TEST(FileNames, MimeTypesByExtension)
{
    // Case is ignored and only the part after the last dot counts, so "a.tar.zip" is a zip. An
    // unknown, empty or missing extension gives application/octet-stream, while ".pdf" counts as
    // an extension with nothing before it.
    const std::pair<const char *, const char *> cases[] = {
        {"Scan.HEIC", "image/heic"},
        {"photo.JPG", "image/jpeg"},
        {"a.jpeg", "image/jpeg"},
        {"x.png", "image/png"},
        {"x.gif", "image/gif"},
        {"x.webp", "image/webp"},
        {"r.pdf", "application/pdf"},
        {"r.doc", "application/msword"},
        {"r.docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
        {"r.xls", "application/vnd.ms-excel"},
        {"r.xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
        {"r.ppt", "application/vnd.ms-powerpoint"},
        {"r.pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
        {"n.txt", "text/plain"},
        {"n.csv", "text/csv"},
        {"a.tar.zip", "application/zip"},
        {"s.mp3", "audio/mpeg"},
        {"s.wav", "audio/wav"},
        {"s.m4a", "audio/mp4"},
        {"v.mp4", "video/mp4"},
        {"v.mov", "video/quicktime"},
        {"archive.7z", "application/octet-stream"},
        {"Makefile", "application/octet-stream"},
        {"trailing.", "application/octet-stream"},
        {".pdf", "application/pdf"},
    };
    for (const auto &[name, mime] : cases)
        EXPECT_EQ(mimeTypeForName(QString::fromUtf8(name)), mime) << name;
}

TEST(FileNames, UniqueNames)
{
    // Number 0 leaves the name as it is. Otherwise the number goes before the last dot, so
    // "v1.2.zip" with 3 becomes "v1.2 (3).zip". A dot in first place starts no extension, and the
    // number then goes at the end.
    const struct
    {
        const char *name;
        int i;
        const char *expected;
    } cases[] = {
        {"report.pdf", 0, "report.pdf"},
        {"report.pdf", 2, "report (2).pdf"},
        {".profile", 1, ".profile (1)"},
        {"notes", 1, "notes (1)"},
        {"v1.2.zip", 3, "v1.2 (3).zip"},
        {"archive.tar.gz", 1, "archive.tar (1).gz"},
        {"", 1, " (1)"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(uniqueFileName(QString::fromUtf8(c.name), c.i), c.expected) << c.name;
}

} // namespace
