#include "views/help/CoverageView.h"

#include "model/AppModel.h"
#include "views/components/Buttons.h"
#include "views/help/HelpTexts.h"
#include "views/help/SheetParts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

CoverageView::CoverageView(AppModel &model, const AppConfig::Switches &edition, QWidget *parent)
    : QDialog(parent)
{
    const QString title = tr("What Tessivo can and can't see");
    SheetParts::prepare(this, title, fixedSize);

    QVBoxLayout *column = SheetParts::headedColumn(
        this, title,
        tr("Tessivo reads the system stores that hold privacy permissions. A few capabilities live in other "
           "parts of macOS with no readable per-app record. If you don't see them here, check System "
           "Settings rather than assume an app has none."));
    auto *rows = new QVBoxLayout;
    rows->setSpacing(14);
    m_rows = SheetParts::addPoints(rows, HelpTexts::coverageRows(edition), this);
    column->addLayout(rows);
    column->addStretch(1);

    if (edition.appStoreMode) {
        m_detailsLink = linkButton(tr("Full details on what Tessivo can and can't see"), u"safari"_s,
                                   TextStyle::Caption, this);
        column->addWidget(m_detailsLink, 0, Qt::AlignLeft);
        connect(m_detailsLink, &QPushButton::clicked, this,
                [&model] { model.openProductPage(u"coverage"_s); });
    }

    auto *buttons = new QHBoxLayout;
    QPushButton *localNetwork = SheetParts::button(tr("Open Local Network Settings"), this);
    QPushButton *loginItems = SheetParts::button(tr("Login Items & Extensions"), this);
    QPushButton *done = SheetParts::closingButton(tr("Done"), this);
    buttons->addWidget(localNetwork);
    buttons->addWidget(loginItems);
    buttons->addStretch(1);
    buttons->addWidget(done);
    column->addLayout(buttons);

    connect(localNetwork, &QPushButton::clicked, this,
            [&model] { model.openPrivacyPane(u"Privacy_LocalNetwork"_s); });
    connect(loginItems, &QPushButton::clicked, this,
            [&model] { model.openSettingsExtension(u"com.apple.LoginItems-Settings.extension"_s); });
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    done->setFocus();
}
