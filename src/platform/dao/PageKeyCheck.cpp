#include "platform/dao/DaoInternal.h"

#include <QCryptographicHash>
#include <QFile>

#include <array>
#include <optional>

// The engine keys a file with PBKDF2-HMAC-SHA1 over a 16-byte salt (the
// first bytes of the file) and seals every 1024-byte page with an
// HMAC-SHA1 over its cipher text, its IV and its page number. A wrong key
// fails every page; a damaged file still has pages whose seal holds, or
// blanked pages that no key ever sealed.
namespace dao::detail {

namespace {

constexpr qint64 kPageSize = 1024;
constexpr int kSaltSize = 16;
constexpr int kKeySize = 32;
constexpr int kKdfRounds = 64000;
constexpr int kHmacKeyRounds = 2;
constexpr char kHmacSaltMask = 0x3a;
constexpr int kIvSize = 16;
constexpr int kHmacSize = 20;
constexpr int kReserve = 48;   // IV and HMAC rounded up to the cipher block

class HmacSha1 {
public:
    explicit HmacSha1(QByteArray key) {
        if (key.size() > 64)
            key = QCryptographicHash::hash(key, QCryptographicHash::Sha1);
        key.resize(64, '\0');
        inner_ = key;
        outer_ = key;
        for (int i = 0; i < 64; ++i) {
            inner_[i] = static_cast<char>(inner_[i] ^ 0x36);
            outer_[i] = static_cast<char>(outer_[i] ^ 0x5c);
        }
        key.fill('\0');
    }
    ~HmacSha1() {
        inner_.fill('\0');
        outer_.fill('\0');
    }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    QByteArray mac(QByteArrayView first, QByteArrayView second = {}) {
        hash_.reset();
        hash_.addData(inner_);
        hash_.addData(first);
        hash_.addData(second);
        const QByteArray inner = hash_.result();
        hash_.reset();
        hash_.addData(outer_);
        hash_.addData(inner);
        return hash_.result();
    }

private:
    QByteArray inner_, outer_;
    QCryptographicHash hash_{QCryptographicHash::Sha1};
};

QByteArray pbkdf2Sha1(const QByteArray& password, const QByteArray& salt, int rounds) {
    HmacSha1 prf(password);
    QByteArray out;
    for (quint32 block = 1; out.size() < kKeySize; ++block) {
        const char index[4] = {static_cast<char>(block >> 24), static_cast<char>(block >> 16),
                               static_cast<char>(block >> 8), static_cast<char>(block)};
        QByteArray u = prf.mac(salt, QByteArrayView(index, 4));
        QByteArray t = u;
        for (int i = 1; i < rounds; ++i) {
            u = prf.mac(u);
            for (int k = 0; k < t.size(); ++k)
                t[k] = static_cast<char>(t[k] ^ u[k]);
        }
        out += t;
    }
    out.truncate(kKeySize);
    return out;
}

}  // namespace

bool KeyShownWrong(const QString& path, const QString& password) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 2 * kPageSize || file.size() % kPageSize != 0)
        return false;
    const QByteArray salt = file.read(kSaltSize);
    if (salt.size() != kSaltSize)
        return false;
    QByteArray hmacSalt = salt;
    for (char& c : hmacSalt)
        c = static_cast<char>(c ^ kHmacSaltMask);
    // Without a password no page can be sealed with it.
    std::optional<HmacSha1> seal;
    if (!password.isEmpty()) {
        QByteArray key = pbkdf2Sha1(password.toUtf8(), salt, kKdfRounds);
        seal.emplace(pbkdf2Sha1(key, hmacSalt, kHmacKeyRounds));
        key.fill('\0');
    }

    file.seek(0);
    for (quint32 page = 1;; ++page) {
        const QByteArray bytes = file.read(kPageSize);
        if (bytes.isEmpty() && file.atEnd())
            return true;
        if (bytes.size() != kPageSize)
            return false;
        // A blanked page (one byte repeated over IV and seal) was never
        // sealed by anyone: that is damage, whatever the key.
        const QByteArrayView reserve = QByteArrayView(bytes).sliced(kPageSize - kReserve, kIvSize + kHmacSize);
        if (reserve.count(reserve.front()) == reserve.size())
            return false;
        if (!seal)
            continue;
        // Page 1 starts after the salt.
        const qsizetype start = page == 1 ? kSaltSize : 0;
        const qsizetype sealed = kPageSize - kReserve + kIvSize - start;
        const std::array<char, 4> number = {static_cast<char>(page), static_cast<char>(page >> 8),
                                            static_cast<char>(page >> 16), static_cast<char>(page >> 24)};
        const QByteArray mac = seal->mac(QByteArrayView(bytes).sliced(start, sealed),
                                        QByteArrayView(number.data(), 4));
        if (mac == QByteArrayView(bytes).sliced(kPageSize - kReserve + kIvSize, kHmacSize))
            return false;
    }
}

}  // namespace dao::detail
