#include "core/place_value.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/format.h"
#include "core/parse.h"
#include "core/text_services.h"

namespace {

constexpr std::size_t kNameOffset = 0;
constexpr std::size_t kNameMax = 20;
constexpr std::size_t kLongitudeOffset = 21;
constexpr std::size_t kLatitudeOffset = 24;
constexpr std::size_t kCountryOffset = 27;
constexpr std::size_t kCountryMax = 4;
constexpr std::size_t kSizeOffset = 32;

// A length-prefixed text of a record. A length byte beyond the field (a damaged
// record) is held to the field, so reading never runs into the next field.
std::string_view RecordText(PlaceRecordBytes record, std::size_t offset, std::size_t maxLength) {
    const std::size_t n = std::min<std::size_t>(record[offset], maxLength);
    return std::string_view(reinterpret_cast<const char*>(record.data()) + offset + 1, n);
}

}  // namespace

COrt::COrt(const COrt& other) { CopyFieldsFrom(other); }

COrt& COrt::operator=(const COrt& other) {
    if (this != &other) CopyFieldsFrom(other);
    return *this;
}

void COrt::CopyFieldsFrom(const COrt& source) {
    m_name = source.m_name;
    CountryCode = source.CountryCode;
    SizeCode = source.SizeCode;
    m_longitude = source.m_longitude;
    m_latitude = source.m_latitude;
}

void COrt::Assign(const COrt& source) {
    Clear();
    CopyFieldsFrom(source);
}

void COrt::Clear() {
    m_name.clear();
    CountryCode.clear();
    SizeCode = kUnknownSize;
    m_longitude = 0.0;
    m_latitude = 0.0;
    Changed();
}

void COrt::Changed() const {
    if (m_onChange) m_onChange();
}

void COrt::SetLongitude(double degrees) {
    if (degrees == m_longitude) return;
    m_longitude = degrees;
    Changed();
}

void COrt::SetLatitude(double degrees) {
    if (degrees == m_latitude) return;
    m_latitude = degrees;
    Changed();
}

bool COrt::SetLongitudeText(const std::string& text) {
    double degrees = 0.0;
    std::int32_t error = 0;
    ParseLongitudeText(text, degrees, error);
    if (error != 0) return false;
    SetLongitude(degrees);
    return true;
}

bool COrt::SetLatitudeText(const std::string& text) {
    double degrees = 0.0;
    std::int32_t error = 0;
    ParseLatitudeText(text, degrees, error);
    if (error != 0) return false;
    SetLatitude(degrees);
    return true;
}

std::string COrt::GetName() const {
    return NormalizeText(m_name, 0x02);
}

void COrt::SetName(const std::string& name) {
    if (name != GetName()) m_name = name;
}

void COrt::SetSizeValue(double inhabitants) {
    if (!(inhabitants > 0.0) || !std::isfinite(inhabitants)) {
        SizeCode = kUnknownSize;
        return;
    }
    // Below one inhabitant the logarithm turns negative, and far beyond any
    // real place it reaches the "unknown" code; both are held to the byte's
    // meaningful range.
    const double code = std::nearbyint(20.0 * std::log10(inhabitants));
    SizeCode = static_cast<std::uint8_t>(std::clamp(code, 0.0, 254.0));
}

bool COrt::SetSizeText(const std::string& text) {
    std::uint8_t code = 0;
    std::int32_t error = 0;
    StrToLogCode(text, code, error);
    if (error != 0) return false;
    SizeCode = code;
    return true;
}

std::string COrt::GetSizeText() const {
    return FormatLogCode(SizeCode);
}

void COrt::AssignPlaceRecord(PlaceRecordBytes record) {
    SetName(OemToAnsiStr(RecordText(record, kNameOffset, kNameMax)));
    // Country codes are plain letters; the conversion only keeps a stray
    // 8-bit byte from producing invalid text.
    CountryCode = OemToAnsiStr(RecordText(record, kCountryOffset, kCountryMax));
    SizeCode = record[kSizeOffset];
    SetLongitude(UnpackAngle24Signed(record.data() + kLongitudeOffset));
    SetLatitude(UnpackAngle24Signed(record.data() + kLatitudeOffset));
}
