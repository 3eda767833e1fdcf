#pragma once
// Places by the names users give them: English and German names of foreign
// cities, current names, names without the qualifier the atlas gives, "ss"
// for "ß", letters from beyond the Latin-1 range pasted in, and places in
// the regions whose clocks went their own way. The coordinates of the place
// meant are known by hand to about 0.1°, the zone is the system database's
// zone of the place.

struct TPlaceMeant {
  const char* typed;           // UTF-8
  const char* name;            // the place meant by its own name, UTF-8
  const char* country;         // as the country field shows it
  double longitude, latitude;  // of the place meant, by hand
  const char* zone;            // of the system's zone database
  int year;                    // of the date, 15 July at 12:00
  // Another, smaller place of the atlas has the name too: a bare record
  // of the name is placed by a choice, and told so.
  bool shared;
};

inline const TPlaceMeant kPlacesMeant[] = {
    {"Naples", "Napoli", "I", 14.25, 40.85, "Europe/Rome", 1990, true},
    {"Neapel", "Napoli", "I", 14.25, 40.85, "Europe/Rome", 1990, false},
    {"Milan", "Milano", "I", 9.19, 45.46, "Europe/Rome", 1990, true},
    {"Mailand", "Milano", "I", 9.19, 45.46, "Europe/Rome", 1990, false},
    {"Florence", "Firenze", "I", 11.25, 43.77, "Europe/Rome", 1990, true},
    {"Florenz", "Firenze", "I", 11.25, 43.77, "Europe/Rome", 1990, false},
    {"Venice", "Venezia", "I", 12.33, 45.44, "Europe/Rome", 1990, true},
    {"Venedig", "Venezia", "I", 12.33, 45.44, "Europe/Rome", 1990, false},
    {"Genf", "Genève", "CH", 6.14, 46.20, "Europe/Zurich", 1990, false},
    {"Kiew", "Kyiv", "UA", 30.52, 50.45, "Europe/Kyiv", 1990, false},
    {"Kyiv", "Kyiv", "UA", 30.52, 50.45, "Europe/Kyiv", 1990, false},
    {"Munich", "München", "D", 11.58, 48.14, "Europe/Berlin", 1990, false},
    {"Zurich", "Zürich", "CH", 8.55, 47.37, "Europe/Zurich", 1990, false},
    {"Bengaluru", "Bengaluru", "IND", 77.59, 12.97, "Asia/Kolkata", 1990, false},
    {"Yangon", "Yangon", "MM", 96.17, 16.83, "Asia/Yangon", 1990, false},
    {"Puebla", "Puebla", "MEX", -98.20, 19.04, "America/Mexico_City", 1990, true},
    {"Juárez", "Ciudad Juárez", "MEX", -106.49, 31.72, "America/Ciudad_Juarez", 1990, true},
    {"Halle", "Halle (Saale)", "D", 11.97, 51.48, "Europe/Berlin", 1990, true},
    {"Frankfurt", "Frankfurt am Main", "D", 8.68, 50.11, "Europe/Berlin", 1990, true},
    {"Giessen", "Gießen", "D", 8.68, 50.58, "Europe/Berlin", 1990, false},
    {"Gießen", "Gießen", "D", 8.68, 50.58, "Europe/Berlin", 1990, false},
    {"Meissen", "Meißen", "D", 13.47, 51.16, "Europe/Berlin", 1990, false},
    {"Meißen", "Meißen", "D", 13.47, 51.16, "Europe/Berlin", 1990, false},
    {"Łódź", "Łódź", "PL", 19.46, 51.76, "Europe/Warsaw", 1990, false},
    {"İzmir", "İzmir", "TR", 27.14, 38.42, "Europe/Istanbul", 1990, false},
    {"Iaşi", "Iaşi", "RO", 27.60, 47.16, "Europe/Bucharest", 1990, false},
    {"Lhasa", "Lhasa", "CN", 91.10, 29.65, "Asia/Shanghai", 1990, false},
    {"Zhanjiang", "Zhanjiang", "CN", 110.36, 21.27, "Asia/Shanghai", 1990, false},
    {"Barnaul", "Barnaul", "RUS", 83.78, 53.36, "Asia/Barnaul", 2020, false},
    {"Biysk", "Biysk", "RUS", 85.21, 52.54, "Asia/Barnaul", 2020, false},
    {"Ulyanovsk", "Ulyanovsk", "RUS", 48.40, 54.33, "Europe/Ulyanovsk", 2020, false},
    {"Saratov", "Saratov", "RUS", 46.03, 51.53, "Europe/Saratov", 2020, false},
    {"Kirov", "Kirov", "RUS", 49.66, 58.60, "Europe/Kirov", 2020, true},
};
