'''The desktop portal's GlobalShortcuts for the tests, as python-dbusmock
template: requests are accepted; the test sends each Response and the
Activated signal itself. Calls are logged.'''

import dbus

BUS_NAME = 'org.freedesktop.portal.Desktop'
MAIN_OBJ = '/org/freedesktop/portal/desktop'
MAIN_IFACE = 'org.freedesktop.portal.GlobalShortcuts'
SYSTEM_BUS = False


def load(mock, parameters):
    request = 'ret = dbus.ObjectPath("/org/freedesktop/portal/desktop/request/mock/" + str(args[%d]["handle_token"]))'
    mock.AddMethods(MAIN_IFACE, [
        ('CreateSession', 'a{sv}', 'o', request % 0),
        ('BindShortcuts', 'oa(sa{sv})sa{sv}', 'o', request % 3),
    ])
    mock.AddProperty(MAIN_IFACE, 'version', dbus.UInt32(1))
