// APC field catalogues: creating one from the Tycho-2 extract and the GCVS
// list, and reading the stars of a box around a centre back from it.
//
// APC layout: a header line "name hh h mm m ss s ddd d mm m ss s" and one
// row of twelve blank-separated fields per star (variable number, RA h m s,
// Dec d m s, proper motions, magnitude, extra value, flag). Lines end with
// CR LF; readers accept LF too.
//
// A declination between -1 and 0 degrees has a degrees field of 0; the row
// writer then puts "-0" there and the readers take the sign from the text of
// that field, so the sign is never lost. (The creator's header cannot hold
// such a centre: its degrees come as a whole number.)
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "reducer/reduction/reducer_settings.h"
#include "reducer/astrometry/sky_projection.h"
#include "reducer/astrometry/star_entry.h"

namespace kestrune {

// The inputs of the "Creator" group of the APC editor page.
struct FieldCatalogueRequest {
  std::string baseFolder;  // folder holding APCs/ and CATALOGS/ (trailing '/' optional)
  std::string fieldName;   // "Field/Object name:" (written as typed; file name lower-cased)
  int raHours = 12;        // "Central RA:" hours, 0..23
  int raMinutes = 0;       // minutes, 0..59
  int raTenths = 0;        // tenths of a minute, 0..9
  int decDegrees = 42;     // "Central Dec:" degrees, -89..89
  int decMinutes = 0;      // arcminutes, 0..59
  double boxWidth = 6.0;   // "Box size [deg]:" extent along RA, degrees
  double boxHeight = 4.0;  // extent along Dec, degrees
  double magnitudeLimit = 10.0;  // "Magnitude limit [mag]:"
};

// Progress of the creation in percent (0..100; 0 again at the end).
using ProgressSink = std::function<void(int percent)>;
// The closing message of the creation. Success sends
// "Extracted: %d common stars and %d variables." (shown under the caption
// kCreatorResultsCaption), followed by a line "Skipped N catalogue entries
// with impossible coordinates." when catalogue entries had NaN or
// out-of-range values, and a line "Kept K of M comparison star marks of the
// old file." when the file replaced holds stars flagged c; failure sends
// "Cannot open files!" and, on the next line(s), the full path of each file
// that could not be opened or written (shown under kCreatorErrorCaption).
using MessageSink = std::function<void(const std::string&)>;

inline constexpr const char* kCreatorResultsCaption = "Results";
inline constexpr const char* kCreatorErrorCaption = "I/O Error";

// Number of records of the full Tycho-2 extract; the progress of the
// creation is counted against it.
inline constexpr long kTychoRecordCount = 2467939;

// How the creation of a field's catalogue ended; a failure has sent its
// message ("Cannot open files!" and the paths).
enum class FieldCatalogueStatus {
  Ok,
  CannotOpenCatalogues,  // tycho2.cat or gcvs.cat cannot be opened; nothing is written
  CannotWriteApc,        // the APC file cannot be written; an existing one stays as it was
};

// Readable text for a FieldCatalogueStatus.
const char* FieldCatalogueStatusMessage(FieldCatalogueStatus status);

// File name of a field's catalogue: the field name in lower case + ".apc".
std::string FieldCatalogueFileName(const std::string& fieldName);

// Creates <baseFolder>/APCs/<lower-case name>.apc from
// <baseFolder>/CATALOGS/tycho2.cat and <baseFolder>/CATALOGS/gcvs.cat.
// Returns Ok on success, CannotOpenCatalogues or CannotWriteApc when a
// catalogue cannot be opened or the APC file cannot be written (the message
// sink then receives "Cannot open files!" and the paths). The APC file is written atomically after both catalogues
// have been read, so a failure leaves an existing file as it was. Stars
// flagged c in an existing file of that path keep the flag in the new one
// when they are within 1 arcsecond of a new row. Blank lines of gcvs.cat
// are passed over; Tycho-2 records and gcvs.cat lines with NaN or
// out-of-range positions are skipped and counted. Either sink may be empty.
FieldCatalogueStatus CreateFieldCatalogue(const FieldCatalogueRequest& request, const ProgressSink& progress,
                                          const MessageSink& message);

// The same with explicit paths (request.baseFolder is not used).
FieldCatalogueStatus CreateFieldCatalogueFromFiles(const FieldCatalogueRequest& request,
                                                   const std::string& apcPath, const std::string& tychoPath,
                                                   const std::string& gcvsPath, const ProgressSink& progress,
                                                   const MessageSink& message);

// One star row of an APC file as written (J2000.0 position, proper motions
// in mas/yr, the RA motion already divided by cos Dec).
struct CatalogueRow {
  int variable = 0;
  double ra = 0.0;    // hours
  double dec = 0.0;   // degrees
  double pmRa = 0.0;
  double pmDec = 0.0;
  double mag = 0.0;
  float extra = 0.0f;
  char flag = '-';
};

// Reads the star rows of an APC file (skipping the header line) until the
// first row that does not yield all twelve fields; blank lines are passed
// over. Returns false when the file cannot be opened.
bool ReadCatalogueRows(const std::string& apcPath, std::vector<CatalogueRow>& rows);

// Parses one APC star row; false unless all twelve fields are there.
bool ParseCatalogueRow(const std::string& line, CatalogueRow& row);

// Formats one APC star row (with its CR LF). A declination between -1 and 0
// degrees gets "-0" in its degrees field.
std::string FormatCatalogueRow(const CatalogueRow& row);

// Stars of the rows that fall strictly inside the box of boxWidth x
// boxHeight arcseconds (full extents along RA and Dec) around (centreRa h,
// centreDec deg) at `epoch`, after precession with proper motion from
// 2000.0. Fills `stars` (index = 1-based row number, x = -3600 xi,
// y = 3600 eta, mag, ra/dec at the epoch, flag, match = -1), sets
// comparisonCount to the number flagged 'c' and returns the star count.
int SelectCatalogueBox(const std::vector<CatalogueRow>& rows, int& comparisonCount,
                       double centreRa, double centreDec, double epoch, double boxWidth,
                       double boxHeight, std::vector<StarEntry>& stars);

// A catalogue position at the observation epoch, hours and degrees.
struct SkyPosition {
  double ra = 0.0;
  double dec = 0.0;
};

// The rows' positions precessed with their proper motions from 2000.0 to
// `epoch`, in row order. They depend only on the epoch, so a frame needs
// them once for all its boxes.
std::vector<SkyPosition> PrecessCatalogueRows(const std::vector<CatalogueRow>& rows, double epoch);

// SelectCatalogueBox with the positions already precessed (positions[i]
// belongs to rows[i]); gives the same stars.
int SelectPrecessedBox(const std::vector<CatalogueRow>& rows,
                       const std::vector<SkyPosition>& positions, int& comparisonCount,
                       double centreRa, double centreDec, double boxWidth, double boxHeight,
                       std::vector<StarEntry>& stars);

// Reads the box from the file: ReadCatalogueRows + SelectCatalogueBox. When
// the file cannot be opened, logs "Unable to open catalogue file!" and the
// path, returns 0 and leaves comparisonCount unchanged.
int ReadFieldCatalogue(int& comparisonCount, double centreRa, double centreDec, double epoch,
                       double boxWidth, double boxHeight, std::vector<StarEntry>& stars,
                       const std::string& apcPath, const LogSink& log);

}  // namespace kestrune
