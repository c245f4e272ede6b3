#pragma once

#include <QString>

#include <vector>

// What GStreamer's demuxer and decoder read from an audio file.
struct MediaFile
{
    // The caps of the first audio stream the demuxer finds, as GStreamer writes them.
    QString streamCaps;
    // The decoded sound, 16-bit mono at `rate`.
    std::vector<qint16> samples;
    static constexpr int rate = 16000;

    double seconds() const { return double(samples.size()) / rate; }
    static MediaFile read(const QString &path);
};

// Writes a tone of that length as AAC in MP4, as voice notes are stored; false on failure.
bool writeToneFile(const QString &path, double hz, int milliseconds);
