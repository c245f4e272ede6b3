#pragma once

#include <QWidget>

namespace halvestra {

struct MobileIdentity;

// Who is signed in: an avatar (round for a person, a rounded square for a number without one),
// the display name (the person's, else the number's label) and "Number <number>".
class AccountProfile : public QWidget
{
    Q_OBJECT
public:
    AccountProfile(const MobileIdentity &identity, int avatarSize, QWidget *parent = nullptr);
};

} // namespace halvestra
