#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cerrno>
#include <initializer_list>

#include <sys/types.h>
#include <sys/xattr.h>

// An access control list written as setfacl would write it, straight into
// the kernel's attribute ("system.posix_acl_access" or
// "system.posix_acl_default"): the list's version, then its entries in the
// kernel's order (owner, named users, group, named groups, mask, other).
struct AclListEntry {
    quint16 tag, rights;   // tag: 0x01 owner, 0x02 user, 0x04 group, 0x08 named group, 0x10 mask, 0x20 other
    quint32 id = 0xffffffffu;
};

// 0, or the system's error where no such list can be set here.
inline int SetAclList(const QString& path, const char* attribute, std::initializer_list<AclListEntry> entries) {
    QByteArray list;
    const auto add = [&list](auto value) {
        char bytes[sizeof value];
        qToLittleEndian(value, bytes);
        list.append(bytes, sizeof bytes);
    };
    add(quint32{2});
    for (const AclListEntry& entry : entries) {
        add(entry.tag);
        add(entry.rights);
        add(entry.id);
    }
    return ::setxattr(QFile::encodeName(path).constData(), attribute, list.constData(),
                      static_cast<size_t>(list.size()), 0) == 0
               ? 0
               : errno;
}
