#pragma once

// The place of a horoscope, of the clock chart and of the place database:
// name, country code, size class and geographic coordinates in degrees
// (longitude east positive, latitude north positive).

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>

// The place record of the place files: name (length byte and up to 20
// characters, code page 850) at 0, packed longitude at 21, packed latitude at
// 24, country code (length byte and up to 4 characters) at 27, size code at 32,
// the two list links at 33 and 35.
constexpr std::size_t kPlaceRecordSize = 37;
using PlaceRecordBytes = std::span<const std::uint8_t, kPlaceRecordSize>;

class COrt {
public:
    using ChangeHandler = std::function<void()>;

    // Size code of a place of unknown size.
    static constexpr std::uint8_t kUnknownSize = 255;

    COrt() = default;
    // Copies carry every field but the change notification.
    COrt(const COrt& other);
    COrt& operator=(const COrt& other);
    virtual ~COrt() = default;

    // Clears (which notifies), then copies the fields without a further notification.
    virtual void Assign(const COrt& source);
    // Empty name and country, unknown size, 0/0; always notifies.
    virtual void Clear();

    void SetChangeNotification(ChangeHandler handler) { m_onChange = std::move(handler); }
    void ClearChangeNotification() { m_onChange = nullptr; }
    bool HasChangeNotification() const { return static_cast<bool>(m_onChange); }
    void Changed() const;

    double GetLongitude() const { return m_longitude; }
    void SetLongitude(double degrees);
    double GetLatitude() const { return m_latitude; }
    void SetLatitude(double degrees);
    bool SetLongitudeText(const std::string& text);
    bool SetLatitudeText(const std::string& text);

    // The name without trailing blanks and tabs (names from fixed-width records
    // come padded).
    std::string GetName() const;
    void SetName(const std::string& name);

    void SetSizeValue(double inhabitants);
    bool SetSizeText(const std::string& text);
    std::string GetSizeText() const;

    void AssignPlaceRecord(PlaceRecordBytes record);

    // Written directly by their owners (data entry, exchange files, settings);
    // changes of these are not reported.
    std::string CountryCode;
    std::uint8_t SizeCode = 0;

private:
    void CopyFieldsFrom(const COrt& source);

    ChangeHandler m_onChange;
    std::string m_name;
    double m_longitude = 0.0;
    double m_latitude = 0.0;
};
