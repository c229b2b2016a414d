// Menu validation and the help, support and licence actions.
#include "app/AppDelegate.h"

#include "app/BundleResources.h"
#include "app/LicensePanelController.h"
#include "app/SegmentedControl.h"
#include "platform/ui/DesktopServices.h"

#include <QToolButton>

#ifndef SUPPORT_ADDRESS
#define SUPPORT_ADDRESS ""
#endif

// The address comes from the SUPPORT_ADDRESS macro given at build time and is parsed in strict
// mode.
QUrl AppDelegate::BuiltSupportAddress() { return QUrl(QStringLiteral(SUPPORT_ADDRESS), QUrl::StrictMode); }

void AppDelegate::setSupportAddress(const QUrl& address)
{
    // Only a valid address with a scheme is kept; anything else clears it and hides the Contact
    // Support item.
    m_supportAddress = address.isValid() && !address.scheme().isEmpty() ? address : QUrl();
    contactSupportMenuItem->setVisible(!m_supportAddress.isEmpty());
}

bool AppDelegate::validateMenuItem(const QAction* item) const
{
    // Each menu item mirrors the enabled state of the toolbar control it stands for, so the two
    // cannot disagree.
    if (item == addImageMenuItem)
        return addToolbarItem->isEnabled();
    if (item == exportMenuItem || item == exportAllMenuItem)
        return exportButton->isEnabled();
    // These items act on the selection and follow the Remove button.
    if (item == selectAllMenuItem || item == removeMenuItem || item == removeAllMenuItem || item == rotateLeftMenuItem
        || item == rotateRightMenuItem)
        return removeToolbarItem->isEnabled();
    // Segment 1 is Move Up and segment 2 is Move Down, so the top and bottom items follow those
    // segments, not segments 0 and 3.
    if (item == moveUpMenuItem || item == moveTopMenuItem)
        return moveSegmentedToolbarItem->isEnabledForSegment(1);
    if (item == moveDownMenuItem || item == moveBottomMenuItem)
        return moveSegmentedToolbarItem->isEnabledForSegment(2);
    return true;
}

void AppDelegate::validateMenuItems()
{
    for (const QMenu* menu : menubar->findChildren<QMenu*>()) {
        for (QAction* item : menu->actions()) {
            // Submenu entries and separators are skipped; every other action in every menu is
            // re-validated.
            if (item->menu() == nullptr && !item->isSeparator())
                item->setEnabled(validateMenuItem(item));
        }
    }
}

void AppDelegate::ContactSupportAction()
{
    // With no address kept, the action does nothing.
    if (!m_supportAddress.isEmpty())
        platform::ui::desktopServices().openUrl(m_supportAddress);
}

void AppDelegate::UserManualHelpAction()
{
    const QUrl manual = URLForResource(QStringLiteral("Scribora User Manual"), QStringLiteral("pdf"));
    if (manual.isValid())
        platform::ui::desktopServices().openUrl(manual);
}

void AppDelegate::showLicensePanel()
{
    // A null shared instance means nothing is shown.
    if (LicensePanelController* panel = LicensePanelController::sharedInstance())
        panel->showPanel();
}
