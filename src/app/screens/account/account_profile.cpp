/*
 * Builds a row with the avatar on the left and two lines of text beside it. The constructor reads
 * the identity once and keeps no link to it, so AccountScreen makes a new profile when it
 * rebuilds.
 */
#include "app/screens/account/account_profile.h"

#include "design/pbx_avatar.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/auth/account_models.h"
#include "l10n/app_localizations.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace halvestra {

AccountProfile::AccountProfile(const MobileIdentity &identity, int avatarSize, QWidget *parent)
    : QWidget(parent)
{
    const AppLocalizations &l10n = AppLocalizations::of(this);
    const QString name = identity.person ? identity.person->displayName : identity.label;
    // Made without a parent, like the texts below: the widgets become children of this one once
    // row, or a layout added to it, takes them.
    auto *avatar = new PbxAvatar(avatarSize);
    avatar->setName(name);
    avatar->setTone(PbxAvatarTone::primary);
    avatar->setSquare(!identity.person);
    avatar->setObjectName(QStringLiteral("account-avatar"));

    auto *nameView = new PbxText(name);
    nameView->setObjectName(QStringLiteral("account-name"));
    nameView->setStyleFn([](const PbxTheme &t) { return t.text.titleMedium; });
    nameView->setMaxLines(1);
    auto *numberView = new PbxText(l10n.accountNumber(identity.primaryNumber));
    numberView->setStyleFn(
        [](const PbxTheme &t) { return t.text.bodyMedium.withColor(t.colors.textMuted); });

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(nameView);
    texts->addWidget(numberView);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(14);
    row->addWidget(avatar, 0, Qt::AlignVCenter);
    // The stretch of 1 gives the texts the width the avatar leaves.
    row->addLayout(texts, 1);
}

} // namespace halvestra
