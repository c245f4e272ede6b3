#pragma once

#include "design/pbx_button.h"
#include "design/pbx_menu.h"
#include "design/pbx_overlay_layer.h"
#include "design/pbx_overlay_route.h"
#include "design/pbx_text.h"
#include "design/pbx_theme.h"
#include "features/account/paired_devices.h"
#include "l10n/app_localizations.h"

#include "support/account_fixture/signed_in_app.h"
#include "support/wait_until.h"

#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

// A window of the account views over a signed-in run against the fake PBX.
class AccountViewsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        window = std::make_unique<QWidget>();
        window->resize(760, 1100);
        halvestra::setPbxTheme(window.get(), halvestra::PbxTheme::light());
        useLanguage(u"en");
        column = new QVBoxLayout(window.get());
        column->setContentsMargins(0, 0, 0, 0);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override
    {
        window.reset();
        QCoreApplication::processEvents();
    }

    void useLanguage(QStringView code)
    {
        halvestra::setLocalizationScope(window.get(), halvestra::lookupAppLocalizations(code));
    }
    template<typename View>
    View *place(View *view)
    {
        column->addWidget(view);
        return view;
    }
    void setDevices(std::initializer_list<DeviceJson> devices)
    {
        QJsonArray array;
        for (const DeviceJson &d : devices)
            array.append(d.json());
        app.pbx.devices = array;
    }
    int requestsTo(const QString &path)
    {
        return int(app.pbx.server().requestsTo(QStringLiteral("/api") + path).size());
    }
    // The list as the views see it has been read and the views have caught up.
    void settle()
    {
        auto *list = app.container->read(halvestra::pairedDevicesProvider);
        ASSERT_TRUE(waitUntil([&] { return !list->state().loading; }));
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }

    // Every visible text of the window, in layout order of creation.
    QStringList texts() const
    {
        QStringList out;
        for (halvestra::PbxText *t : window->findChildren<halvestra::PbxText *>()) {
            if (t->isVisibleTo(window.get()))
                out << t->text();
        }
        return out;
    }
    // The named view of the content shown now (a rebuilt view leaves its old copy behind until
    // the event loop deletes it).
    QWidget *shown(const QString &objectName) const
    {
        for (QWidget *w : window->findChildren<QWidget *>(objectName)) {
            if (w->isVisibleTo(window.get()))
                return w;
        }
        return nullptr;
    }
    // Clicks the named view once the content shown now has it.
    void tap(const QString &objectName)
    {
        ASSERT_TRUE(waitUntil([&] { return shown(objectName) != nullptr; }))
            << objectName.toStdString();
        QTest::mouseClick(shown(objectName), Qt::LeftButton);
    }
    bool shows(const QString &text) const { return texts().contains(text); }
    // For views that set a title and a body in one paragraph (the information banner).
    bool showsWithin(const QString &text) const
    {
        for (const QString &shown : texts()) {
            if (shown.contains(text))
                return true;
        }
        return false;
    }
    halvestra::PbxButton *button(const QString &label) const
    {
        for (halvestra::PbxButton *b : window->findChildren<halvestra::PbxButton *>()) {
            if (b->text() == label && b->isVisibleTo(window.get()))
                return b;
        }
        return nullptr;
    }
    QList<halvestra::PbxButton *> buttons(const QString &label) const
    {
        QList<halvestra::PbxButton *> out;
        for (halvestra::PbxButton *b : window->findChildren<halvestra::PbxButton *>()) {
            if (b->text() == label && b->isVisibleTo(window.get()))
                out << b;
        }
        return out;
    }
    // Picks the option at index in the open desktop menu.
    void choose(int index)
    {
        halvestra::PbxMenu *menu = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            for (auto *open : window->findChildren<halvestra::PbxMenu *>()) {
                if (open->isVisible())
                    menu = open;
            }
            return menu != nullptr;
        }));
        QTest::keyClick(menu, Qt::Key_Home);
        for (int i = 0; i < index; ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return !overlayOpen(); }));
    }
    bool overlayOpen() const
    {
        auto *layer = halvestra::PbxOverlayLayer::of(window.get());
        return layer && layer->topRoute();
    }
    // A button of the dialog or sheet on top, not of the page under it.
    halvestra::PbxButton *dialogButton(const QString &label) const
    {
        auto *layer = halvestra::PbxOverlayLayer::of(window.get());
        if (!layer || !layer->topRoute())
            return nullptr;
        for (auto *b : layer->topRoute()->findChildren<halvestra::PbxButton *>()) {
            if (b->text() == label && b->isVisible())
                return b;
        }
        return nullptr;
    }
    void answerDialog(const QString &label)
    {
        ASSERT_TRUE(waitUntil([&] { return dialogButton(label) != nullptr; }))
            << label.toStdString();
        dialogButton(label)->click();
        ASSERT_TRUE(waitUntil([&] { return !overlayOpen(); }));
    }
    void screenshot(const QString &name)
    {
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(HALVESTRA_BINARY_DIR "/test-artifacts/account");
        QDir().mkpath(dir);
        EXPECT_TRUE(window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png")));
    }

    SignedInApp app;
    std::unique_ptr<QWidget> window;
    QVBoxLayout *column = nullptr;
};
