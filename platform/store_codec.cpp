// The store's entry list and its sealing with libsodium's secretbox.
#include <sodium.h>

#include <cstdlib>
#include <cstring>

#include "platform/store_detail.h"

namespace plat::store_detail {

namespace {

constexpr uint8_t MAGIC[4] = {'B', 'R', 'K', 'S'};
constexpr uint8_t VERSION = 1;
constexpr size_t HEADER = sizeof(MAGIC) + 1;
// An entry list larger than this is not one of ours.
constexpr uint32_t MAX_FIELD = 16u << 20;

// The function-local static runs sodium_init once, on the first call. It returns 1 when the
// library is already initialised, so the test accepts anything from 0 up.
void ensureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        // Without a working random source nothing can be sealed safely.
        std::fputs("brackwen: libsodium could not be initialised\n", stderr);
        std::abort();
    }
}

void putU32(Bytes& out, uint32_t v) {
    out.push_back(static_cast<uint8_t>(v >> 24));
    out.push_back(static_cast<uint8_t>(v >> 16));
    out.push_back(static_cast<uint8_t>(v >> 8));
    out.push_back(static_cast<uint8_t>(v));
}

// A cursor over a buffer it does not own. pos never passes in.size(), so the remainder in.size() -
// pos cannot wrap below zero, and a failed read leaves pos where it was.
struct Reader {
    const Bytes& in;
    size_t pos = 0;
    bool u32(uint32_t& v) {
        if (in.size() - pos < 4) return false;
        v = (uint32_t{in[pos]} << 24) | (uint32_t{in[pos + 1]} << 16) | (uint32_t{in[pos + 2]} << 8) | in[pos + 3];
        pos += 4;
        return true;
    }
    // Copies nothing: p points into the buffer and holds only while that buffer lives unchanged. A
    // length of 0 succeeds even at the very end.
    bool bytes(uint32_t n, const uint8_t*& p) {
        if (n > MAX_FIELD || in.size() - pos < n) return false;
        p = in.data() + pos;
        pos += n;
        return true;
    }
};

}  // namespace

// The map iterates in key order, so equal entries give equal plaintext. One entry "a" with the
// single byte 7 takes 4 + 4 + 1 + 4 + 1 = 14 bytes.
Bytes encodeEntries(const Entries& entries) {
    Bytes out;
    putU32(out, static_cast<uint32_t>(entries.size()));
    for (const auto& [key, value] : entries) {
        putU32(out, static_cast<uint32_t>(key.size()));
        out.insert(out.end(), key.begin(), key.end());
        putU32(out, static_cast<uint32_t>(value.size()));
        out.insert(out.end(), value.begin(), value.end());
    }
    return out;
}

std::optional<Entries> decodeEntries(const Bytes& plain) {
    Reader r{plain};
    uint32_t count = 0;
    if (!r.u32(count)) return std::nullopt;
    Entries entries;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t keyLen = 0, valueLen = 0;
        const uint8_t* key = nullptr;
        const uint8_t* value = nullptr;
        // The order of the operands is the order of the format: each length must be read before
        // the bytes it measures, and the first failure rejects the whole list.
        if (!r.u32(keyLen) || !r.bytes(keyLen, key) || !r.u32(valueLen) || !r.bytes(valueLen, value))
            return std::nullopt;
        std::string name(reinterpret_cast<const char*>(key), keyLen);
        // encodeEntries works from a map and cannot write a key twice, so a repeated key means a
        // malformed list.
        if (entries.count(name)) return std::nullopt;
        entries.emplace(std::move(name), Bytes(value, value + valueLen));
    }
    if (r.pos != plain.size()) return std::nullopt;  // trailing bytes: not a list we wrote
    return entries;
}

// The result is header (5), nonce (24), tag (16) and then as many encrypted bytes as plain has, so
// 10 bytes become 55. The key must hold keySize() bytes, because secretbox reads that many through
// the bare pointer.
Bytes seal(const Bytes& plain, const Bytes& key) {
    ensureSodium();
    Bytes out(HEADER + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size());
    std::memcpy(out.data(), MAGIC, sizeof(MAGIC));
    out[sizeof(MAGIC)] = VERSION;
    uint8_t* nonce = out.data() + HEADER;
    // Secretbox needs a different nonce for every message under one key. It is not secret, and
    // unseal reads it back from the file.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, plain.data(), plain.size(), nonce, key.data());
    return out;
}

std::optional<Bytes> unseal(const Bytes& sealed, const Bytes& key, std::string& reason) {
    ensureSodium();
    // The shortest file allowed is 5 + 24 + 16 = 45 bytes, which holds an empty plaintext. This
    // test also keeps the length subtractions below from wrapping.
    if (sealed.size() < HEADER + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES ||
        std::memcmp(sealed.data(), MAGIC, sizeof(MAGIC)) != 0) {
        reason = "not a saved-data file";
        return std::nullopt;
    }
    if (sealed[sizeof(MAGIC)] != VERSION) {
        reason = "unknown format version " + std::to_string(sealed[sizeof(MAGIC)]);
        return std::nullopt;
    }
    if (key.size() != crypto_secretbox_KEYBYTES) {
        reason = "key of the wrong size";
        return std::nullopt;
    }
    const uint8_t* nonce = sealed.data() + HEADER;
    const uint8_t* box = nonce + crypto_secretbox_NONCEBYTES;
    const size_t boxLen = sealed.size() - HEADER - crypto_secretbox_NONCEBYTES;
    Bytes plain(boxLen - crypto_secretbox_MACBYTES);
    // The tag is verified as part of opening. A wrong key and altered bytes fail alike, so one
    // reason covers both.
    if (crypto_secretbox_open_easy(plain.data(), box, boxLen, nonce, key.data()) != 0) {
        reason = "damaged or sealed with another key";
        return std::nullopt;
    }
    return plain;
}

Bytes newKey() {
    ensureSodium();
    Bytes key(crypto_secretbox_KEYBYTES);
    crypto_secretbox_keygen(key.data());
    return key;
}

size_t keySize() { return crypto_secretbox_KEYBYTES; }

}  // namespace plat::store_detail
