#include "platform/dao/DaoInternal.h"

#include <QFile>

#include <array>
#include <cstring>
#include <optional>

// SHA1_Transform, the hash's one-block step, is deprecated with the other
// low-level calls; the rounds below are nothing but that step.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/crypto.h>
#include <openssl/sha.h>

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
constexpr int kBlock = 64;     // SHA-1's block

// HMAC-SHA1 with the hash states after the key's inner and outer blocks
// kept, so that a message costs only its own blocks.
class HmacSha1 {
public:
    explicit HmacSha1(QByteArrayView key) {
        std::array<unsigned char, kBlock> pad{};
        if (key.size() > kBlock)
            SHA1(reinterpret_cast<const unsigned char*>(key.data()), static_cast<size_t>(key.size()), pad.data());
        else
            std::memcpy(pad.data(), key.data(), static_cast<size_t>(key.size()));
        for (unsigned char& c : pad)
            c ^= 0x36;
        SHA1_Init(&inner_);
        SHA1_Update(&inner_, pad.data(), pad.size());
        for (unsigned char& c : pad)
            c ^= 0x36 ^ 0x5c;
        SHA1_Init(&outer_);
        SHA1_Update(&outer_, pad.data(), pad.size());
        OPENSSL_cleanse(pad.data(), pad.size());
    }
    ~HmacSha1() {
        OPENSSL_cleanse(&inner_, sizeof inner_);
        OPENSSL_cleanse(&outer_, sizeof outer_);
    }
    HmacSha1(const HmacSha1&) = delete;
    HmacSha1& operator=(const HmacSha1&) = delete;

    using Digest = std::array<unsigned char, SHA_DIGEST_LENGTH>;

    Digest mac(QByteArrayView first, QByteArrayView second = {}) const {
        Digest out;
        SHA_CTX c = inner_;
        SHA1_Update(&c, first.data(), static_cast<size_t>(first.size()));
        SHA1_Update(&c, second.data(), static_cast<size_t>(second.size()));
        SHA1_Final(out.data(), &c);
        c = outer_;
        SHA1_Update(&c, out.data(), out.size());
        SHA1_Final(out.data(), &c);
        OPENSSL_cleanse(&c, sizeof c);
        return out;
    }

    // A block holding a digest with the padding of a message of that one
    // digest after the key block: the input of every PBKDF2 round.
    using Block = std::array<unsigned char, kBlock>;
    static Block digestBlock() {
        Block block{};
        block[SHA_DIGEST_LENGTH] = 0x80;
        constexpr unsigned bits = (kBlock + SHA_DIGEST_LENGTH) * 8;
        block[kBlock - 2] = static_cast<unsigned char>(bits >> 8);
        block[kBlock - 1] = static_cast<unsigned char>(bits);
        return block;
    }
    // Replaces the digest at the start of the block with its MAC: one hash
    // step for the inner hash, one for the outer.
    void macInBlock(Block& block, SHA_CTX& scratch) const {
        scratch = inner_;
        SHA1_Transform(&scratch, block.data());
        put(scratch, block.data());
        scratch = outer_;
        SHA1_Transform(&scratch, block.data());
        put(scratch, block.data());
    }

private:
    static void put(const SHA_CTX& c, unsigned char* out) {
        for (const SHA_LONG h : {c.h0, c.h1, c.h2, c.h3, c.h4}) {
            *out++ = static_cast<unsigned char>(h >> 24);
            *out++ = static_cast<unsigned char>(h >> 16);
            *out++ = static_cast<unsigned char>(h >> 8);
            *out++ = static_cast<unsigned char>(h);
        }
    }

    SHA_CTX inner_{};
    SHA_CTX outer_{};
};

}  // namespace

QByteArray Pbkdf2Sha1(QByteArrayView password, QByteArrayView salt, int rounds, int length) {
    const HmacSha1 prf(password);
    QByteArray out;
    for (quint32 block = 1; out.size() < length; ++block) {
        const char index[4] = {static_cast<char>(block >> 24), static_cast<char>(block >> 16),
                               static_cast<char>(block >> 8), static_cast<char>(block)};
        HmacSha1::Digest t = prf.mac(salt, QByteArrayView(index, 4));
        HmacSha1::Block u = HmacSha1::digestBlock();
        std::memcpy(u.data(), t.data(), t.size());
        SHA_CTX scratch;
        for (int i = 1; i < rounds; ++i) {
            prf.macInBlock(u, scratch);
            for (size_t k = 0; k < t.size(); ++k)
                t[k] ^= u[k];
        }
        out.append(reinterpret_cast<const char*>(t.data()), static_cast<qsizetype>(t.size()));
        OPENSSL_cleanse(u.data(), u.size());
        OPENSSL_cleanse(t.data(), t.size());
        OPENSSL_cleanse(&scratch, sizeof scratch);
    }
    out.truncate(length);
    return out;
}

namespace {

QByteArray keyOf(const QString& password, const QByteArray& salt) {
    QByteArray secret = password.toUtf8();
    QByteArray key = Pbkdf2Sha1(secret, salt, kKdfRounds, kKeySize);
    secret.fill('\0');
    return key;
}

}  // namespace

QByteArray FileKey(const QString& path, const QString& password) {
    QFile file(path);
    if (password.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray salt = file.read(kSaltSize);
    if (salt.size() != kSaltSize)
        return {};
    return keyOf(password, salt);
}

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
        QByteArray key = keyOf(password, salt);
        QByteArray sealKey = Pbkdf2Sha1(key, hmacSalt, kHmacKeyRounds, kKeySize);
        seal.emplace(sealKey);
        key.fill('\0');
        sealKey.fill('\0');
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
        const HmacSha1::Digest mac = seal->mac(QByteArrayView(bytes).sliced(start, sealed),
                                               QByteArrayView(number.data(), 4));
        const QByteArrayView stored = QByteArrayView(bytes).sliced(kPageSize - kReserve + kIvSize, kHmacSize);
        if (std::memcmp(mac.data(), stored.data(), mac.size()) == 0)
            return false;
    }
}

}  // namespace dao::detail

namespace dao {

bool PasswordShownWrong(const QString& path, const QString& password) { return detail::KeyShownWrong(path, password); }

}  // namespace dao
