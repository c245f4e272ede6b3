#pragma once

#include "features/files/file_records.h"

#include <QWidget>

namespace halvestra {

class PbxMeter;

// How full a space is: "<used> of <quota>" over a meter that warns from 90 % on.
class SpaceUsage : public QWidget
{
    Q_OBJECT
public:
    // The parent must already sit below a localisation scope.
    SpaceUsage(const FileSpace &space, QWidget *parent);

    // The share used, 0..1; 0 without a quota.
    static double fraction(const FileSpace &space);
    static bool warns(const FileSpace &space) { return fraction(space) >= 0.9; }
    PbxMeter *meter() const { return m_meter; }

private:
    PbxMeter *m_meter;
};

// "<used> of <quota>" of a space, both through formatBytes.
QString spaceUsageLine(const class AppLocalizations &l10n, const FileSpace &space);

} // namespace halvestra
