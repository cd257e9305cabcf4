/*
 * Keeps the part database: basepart.bas with one record of twelve reals per entity after nine
 * fixed records, and satellite files with runs of points or with boxes. One process-wide state
 * holds the access mode, the file numbers and the last record numbers, and the reading and writing
 * calls for basepart.bas open it on demand in that mode. Record 1 holds the counts, including
 * those of the point satellites, which are written there by satsync after satadd has appended
 * points. Entity words hold the start of a run in each point satellite. The last part stores the
 * part parameters twice, as a zone entry and as record 2, and compares the two on reading.
 */
#include "partdata/partbase.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "platform/fixed_text.h"
#include "platform/fs.h"
#include "platform/recio.h"
#include "system/expand.h"
#include "system/files.h"
#include "system/recfile.h"
#include "system/recvalue.h"
#include "system/separator.h"
#include "system/units.h"
#include "system/zone.h"

namespace zmt::data {

namespace rio = platform::rio;

namespace {

constexpr int read_mode = 1;
constexpr int create_mode = 2;
constexpr int update_mode = 3;
constexpr std::size_t name_field = 200;
constexpr int split_limit = 5000000;

// One file of the database: open flag, record-file number, the last record
// number as the library counts it, and the error variable registered with
// the record layer (it lives as long as the process).
struct PartFile {
  bool open = false;
  int number = 0;
  int last = 0;
  int error = 0;
};

// The process-wide state of the one part database.
struct PartDatabase {
  int mode = read_mode;
  // A satellite's type is its index here and also the number of the word that holds its count in
  // record 1 and its start in an entity record.
  std::array<PartFile, 13> files{};  // 0 basepart.bas, 8 to 12 the satellites
  // Entities of type 1 and of type 2, as written to words 2 and 3 of record 1.
  std::array<int, 2> type_counts{};
};

PartDatabase& database() {
  static PartDatabase state;
  return state;
}

PartFile& basepart() { return database().files[0]; }

bool is_satellite(int type) { return type >= sat_visu && type <= sat_dim; }
// basedim.bas is left out: it holds boxes, with no end marks and no count in the header.
bool is_point_file(int type) { return type >= sat_visu && type <= sat_face; }

const char* satellite_name(int type) {
  switch (type) {
    case sat_visu: return "basevisu.bas";
    case sat_usib: return "baseusib.bas";
    case sat_usis: return "baseusis.bas";
    case sat_face: return "baseface.bas";
    default: return "basedim.bas";
  }
}

std::string zone_path(std::string_view name) {
  std::string path = "$ZMTZONE/" + std::string(name);
  sys::expand_path_string(path, name_field);
  return path;
}

// The records the file really holds, whatever its words claim.
int file_records(const PartFile& file) {
  // A file that is not open counts as holding 0 records, so the range checks built on this refuse
  // every record number.
  const sys::fb_desc* desc = sys::fb_descriptor(file.number);
  return desc != nullptr && desc->open ? desc->header.record_count : 0;
}

int read_reals(PartFile& file, int record, std::span<float> values) {
  // Cleared first, so that an error left by an earlier call is not returned for this one.
  file.error = 0;
  sys::fbreadrec(file.number, record, file.error);
  if (file.error == 0) sys::fbgetar(values);
  return file.error;
}

int write_reals(PartFile& file, int record, std::span<const float> values) {
  file.error = 0;
  sys::fbwriterec(file.number, record, file.error);
  if (file.error == 0) sys::fbputar(values);
  return file.error;
}

int open_file(PartFile& file, const std::string& path, int mode, std::string_view layout) {
  // The number and the open flag are stored only after the open succeeds, so a failed open leaves
  // the file marked as closed.
  int number = 0;
  int error = 0;
  sys::wfb_free_number(number, error);
  if (error != 0) return error;
  file.error = 0;
  sys::fbopend(number, path, mode, layout, file.error);
  if (file.error != 0) return file.error;
  file.open = true;
  file.number = number;
  return 0;
}

// "12R " as the layout of basepart.bas is formed: "(i2,1a)" in 4 characters.
std::string basepart_layout() {
  platform::FixedText text(4);
  rio::write_fmt(text, "(i2,1a)", {std::int32_t{12}, std::string_view("R")});
  return text.str();
}

int create_basepart(PartFile& file, const std::string& path) {
  if (int code = open_file(file, path, create_mode, basepart_layout()); code != 0) return code;
  PartWords words{};
  // All fixed records are filled with zeros so that they can be read at once. Record 1 is then
  // written again with the count of fixed records, and the first basnew lands directly behind
  // them.
  for (int record = 1; record < part_first_entity; ++record) {
    if (int code = write_reals(file, record, words); code != 0) return code;
  }
  words[0] = static_cast<float>(part_first_entity - 1);
  return write_reals(file, 1, words);
}

void recount_types(PartDatabase& db) {
  PartFile& file = basepart();
  // Counted from the entity records and not taken from the header. Records that cannot be read, or
  // with another type, are left out.
  db.type_counts = {0, 0};
  int last = std::min(file.last, file_records(file));
  PartWords words{};
  for (int record = part_first_entity; record <= last; ++record) {
    if (read_reals(file, record, words) != 0) continue;
    int type = word_round(words[0]);
    if (type == 1 || type == 2) ++db.type_counts[static_cast<std::size_t>(type - 1)];
  }
}

bool valid_word(int k) { return k >= 1 && k <= 12; }

// Reads the record that holds word k; false with status 1 when k is no word
// number, or with the status of the read.
bool read_record_of_word(int record, int k, PartWords& words, int& status) {
  if (!valid_word(k)) {
    status = 1;
    return false;
  }
  basread(record, words, status);
  return status == 0;
}

void get_int_word(int record, int k, int& value, int& status) {
  float real = 0;
  basgetw(record, k, value, real, status);
}

void put_int_word(int record, int k, int value, int& status) {
  basputw(record, k, static_cast<float>(value), status);
}

// Reads, changes and writes back every entity record of a group, in update
// mode; then closes basepart.bas and basedim.bas.
template <typename Change>
void change_group(int group, Change change) {
  // This mode remains set after the change and applies to later opens. A file that is already open
  // keeps the mode it was opened with.
  basmode(update_mode);
  PartWords head{};
  int status = 0;
  basread(1, head, status);
  if (status != 0) return;
  int last = std::min(word_trunc(head[0]), file_records(basepart()));
  PartWords words{};
  for (int record = part_first_entity; record <= last; ++record) {
    basread(record, words, status);
    // Word 5 holds the group in its thousands: 12034 / 1000 gives group 12, so entities 12000 to
    // 12999 belong to it.
    if (status != 0 || word_round(words[4]) / 1000 != group) continue;
    change(words);
    baswrite(record, words, status);
  }
  basclose();
  dimclose(status);
}

}  // namespace

namespace {

// A whole number of a word within the 32-bit range; NaN gives 0.
int saturated(double whole) {
  // Clamping lets NaN through, and converting it to int is undefined, so it is caught first.
  if (std::isnan(whole)) return 0;
  return static_cast<int>(std::clamp(whole, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

}  // namespace

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3, where word_trunc gives 2 and -2.
int word_round(float value) { return saturated(std::round(static_cast<double>(value))); }
int word_trunc(float value) { return saturated(std::trunc(static_cast<double>(value))); }

// Takes effect at the next open, so an open file must be closed first for the new mode to apply to
// it. In create mode, opening a closed file starts it anew.
void basmode(int mode) { database().mode = mode; }
int basaccessmode() { return database().mode; }

void basopen(int& status) {
  PartDatabase& db = database();
  PartFile& file = basepart();
  // An open file is left as it is, which lets the calls below open it on every use. Status 1
  // stands for a file that is absent in read mode, and database_fault relies on that meaning.
  status = 0;
  if (file.open) return;
  std::string path = zone_path("basepart.bas");
  // Create mode rebuilds an empty database, as for an absent file: the
  // record layer would empty the file and leave it without record 1. Only a
  // file that is not there is absent.
  if (platform::check_input(path).absent() || db.mode == create_mode) {
    file.last = part_first_entity - 1;
    if (db.mode == read_mode) {
      status = 1;
      return;
    }
    status = create_basepart(file, path);
  } else {
    status = open_file(file, path, db.mode, basepart_layout());
    if (status != 0) return;
    PartWords head{};
    status = read_reals(file, 1, head);
    // A header that cannot be read gives a count of 0, with which basread refuses every record.
    file.last = status == 0 ? word_round(head[0]) : 0;
  }
  // The counts are needed before basnew, which raises them and writes them to the header.
  if (file.open) recount_types(db);
}

void basnew(int type, int& record, int& status) {
  PartDatabase& db = database();
  PartFile& file = basepart();
  // The status stays 1 for an unknown type. An open failure or a failed write replaces it with its
  // own code.
  status = 1;
  if (!file.open) {
    basmode(update_mode);
    int opened = 0;
    basopen(opened);
    if (opened != 0) {
      status = opened;
      return;
    }
  }
  if (type != 1 && type != 2) {
    rio::write_free(rio::console, {std::string_view("Unknown entity type ")});
    return;
  }
  PartWords words{};
  words[0] = static_cast<float>(type);
  // A header claiming fewer than the nine fixed records never makes an
  // entity overwrite them.
  int next = std::max(file.last, part_first_entity - 1) + 1;
  // The entity is written before the header counts it, so a failure here leaves the count in
  // memory and in the file unchanged.
  if (int code = write_reals(file, next, words); code != 0) {
    status = code;
    return;
  }
  file.last = next;
  ++db.type_counts[static_cast<std::size_t>(type - 1)];
  record = file.last;
  // The header is read back and only its first three words are replaced, because later words hold
  // the satellite counts.
  PartWords head{};
  if (int code = read_reals(file, 1, head); code != 0) {
    status = code;
    return;
  }
  head[0] = static_cast<float>(file.last);
  head[1] = static_cast<float>(db.type_counts[0]);
  head[2] = static_cast<float>(db.type_counts[1]);
  status = write_reals(file, 1, head);
}

void basread(int record, PartWords& words, int& status) {
  // The first access opens the file, so callers need no basopen of their own.
  basopen(status);
  if (status != 0) return;
  // Outside what the file holds counts as beyond the last record: a failed
  // read would spoil every later read of the file.
  if (record < 1 || record > basepart().last || record > file_records(basepart())) {
    status = 1;
    return;
  }
  status = read_reals(basepart(), record, words);
}

void baswrite(int record, const PartWords& words, int& status) {
  basopen(status);
  if (status != 0) return;
  // Only records up to the last one can be rewritten; a new entity record has to come from basnew.
  if (record > basepart().last) {
    status = 1;
    return;
  }
  status = write_reals(basepart(), record, words);
}

void basgetw(int record, int k, int& value, float& real, int& status) {
  PartWords words{};
  if (!read_record_of_word(record, k, words, status)) return;
  // The baseusis.bas number is split over words 10 and 12, so neither alone gives it. The joined
  // number comes back in value and real is 0. When the record cannot be read, both outputs keep
  // their old contents.
  if (k == 10) {
    intjoin(words[9], words[11], value);
    real = 0;
    return;
  }
  real = words[static_cast<std::size_t>(k - 1)];
  value = word_round(real);
}

void basputw(int record, int k, float real, int& status) {
  PartWords words{};
  // The whole record is read first because a write replaces all twelve words. Word 10 set this way
  // leaves word 12 alone; basputusis sets the pair.
  if (!read_record_of_word(record, k, words, status)) return;
  words[static_cast<std::size_t>(k - 1)] = real;
  baswrite(record, words, status);
}

void basgetstate(int record, int& value, int& status) { get_int_word(record, 3, value, status); }
void basputstate(int record, int value, int& status) { put_int_word(record, 3, value, status); }
void basgetw4(int record, int& value, int& status) { get_int_word(record, 4, value, status); }
void basputw4(int record, int value, int& status) { put_int_word(record, 4, value, status); }
void basgetgroup(int record, int& value, int& status) { get_int_word(record, 5, value, status); }
void basputgroup(int record, int value, int& status) { put_int_word(record, 5, value, status); }
void basgetkind(int record, int& value, int& status) { get_int_word(record, 6, value, status); }
void basputkind(int record, int value, int& status) { put_int_word(record, 6, value, status); }
void basgetvisu(int record, int& value, int& status) { get_int_word(record, 8, value, status); }
void basgetusib(int record, int& value, int& status) { get_int_word(record, 9, value, status); }
void basgetusis(int record, int& value, int& status) { get_int_word(record, 10, value, status); }
void basgetface(int record, int& value, int& status) { get_int_word(record, 11, value, status); }

void basgetz(int record, float& value, int& status) {
  int rounded = 0;
  // basgetw also gives the rounded number, which is dropped here to keep the fraction.
  basgetw(record, 7, rounded, value, status);
}

void basputz(int record, float value, int& status) { basputw(record, 7, value, status); }

void basputusis(int record, float a, float b, int& status) {
  PartWords words{};
  basread(record, words, status);
  if (status != 0) return;
  // Both halves go out in one write, so the stored number does not mix an old half with a new one.
  words[9] = a;
  words[11] = b;
  baswrite(record, words, status);
}

// The header is read like an entity record, so for word 10 this also gives the joined count.
void basheadw(int k, int& value, int& status) { get_int_word(1, k, value, status); }

void basclose() {
  PartFile& file = basepart();
  if (!file.open) return;
  sys::fbclose(file.number);
  file.open = false;
  file.number = 0;
}

int basfilerecords() { return file_records(basepart()); }

void basecloseall() {
  // Satellites that are not open pass through satclose without effect.
  basclose();
  int status = 0;
  for (int type = sat_visu; type <= sat_dim; ++type) satclose(type, status);
}

void satopen(int type, int& status) {
  status = 0;
  if (!is_satellite(type)) {
    status = 1;
    return;
  }
  PartDatabase& db = database();
  PartFile& file = db.files[static_cast<std::size_t>(type)];
  // As with basopen, a file already open keeps its mode and its count.
  if (file.open) return;
  std::string path = zone_path(satellite_name(type));
  const char* layout = type == sat_dim ? "6R" : "3R";
  if (platform::check_input(path).absent() || db.mode == create_mode) {
    if (db.mode == read_mode) {
      status = 1;
      return;
    }
    status = open_file(file, path, create_mode, layout);
    // A new basedim.bas is ready at this point. The point files go on to get a first end mark.
    if (status != 0 || !is_point_file(type)) return;
    file.last = 0;
    // The end mark takes record 1, so the first run of points starts at record 2 and a start of 0
    // can mean no run. satsync then puts the count of 1 into the header.
    satadd(type, data_end_mark, data_end_mark, data_end_mark);
    satsync(type);
    status = file.error;
    return;
  }
  status = open_file(file, path, db.mode, layout);
  if (status != 0 || !is_point_file(type)) return;
  int head = 0;
  int head_status = 0;
  // The count lives in basepart.bas, so opening a satellite opens that file too. A count that
  // cannot be read is taken as 0.
  basheadw(type, head, head_status);
  // The header's count, kept within the records the file holds.
  file.last = std::clamp(head_status == 0 ? head : 0, 0, file_records(file));
  // Reading needs no closing end mark, and nothing may be written in this mode.
  if (db.mode == read_mode) return;
  std::array<float, 3> point{};
  // The last counted record must be an end mark. If points were added and their run was not ended,
  // the mark is appended now, so that new points do not join the old run.
  bool ends =
      file.last >= 1 && read_reals(file, file.last, point) == 0 && point[0] == data_end_mark;
  if (!ends) {
    satadd(type, data_end_mark, data_end_mark, data_end_mark);
    satsync(type);
  }
  status = file.error;
}

void satadd(int type, float x, float y, float z) {
  if (!is_point_file(type)) return;
  PartFile& file = database().files[static_cast<std::size_t>(type)];
  // A file that is not open is passed over silently. The status of the write stays in the file's
  // error, and the header learns the new count only through satsync.
  if (!file.open) return;
  ++file.last;
  const std::array<float, 3> point{x, y, z};
  write_reals(file, file.last, point);
}

// Closes the run before and points the entity at the record where its own points will start, so it
// has to be called before those points are added. With 7 records in the file the mark becomes
// record 8 and the entity gets 9.
void satend(int record, int type, int& status) {
  status = 1;
  if (!is_point_file(type)) return;
  satadd(type, data_end_mark, data_end_mark, data_end_mark);
  int next = database().files[static_cast<std::size_t>(type)].last + 1;
  if (type == sat_usis) {
    float a = 0;
    float b = 0;
    intsplit(next, a, b);
    basputusis(record, a, b, status);
    return;
  }
  // The type serves as the word number here.
  basputw(record, type, static_cast<float>(next), status);
}

void satsync(int type) {
  if (!is_point_file(type)) return;
  int last = database().files[static_cast<std::size_t>(type)].last;
  // The whole header is read so that the entity counts and the other satellites' counts survive
  // the write.
  PartWords head{};
  int status = 0;
  basread(1, head, status);
  if (status != 0) return;
  if (type == sat_usis) {
    intsplit(last, head[9], head[11]);
  } else {
    head[static_cast<std::size_t>(type - 1)] = static_cast<float>(last);
  }
  baswrite(1, head, status);
}

void satread(int type, int record, float& x, float& y, float& z, int& status) {
  if (!is_satellite(type)) {
    status = 1;
    return;
  }
  PartFile& file = database().files[static_cast<std::size_t>(type)];
  // Unlike basread, this does not open the file: satopen has to come first. The three outputs
  // change only on success.
  if (!file.open) {
    status = sys::WF_NOTOPEN;
    return;
  }
  if (record < 1 || record > file_records(file)) {
    status = 1;
    return;
  }
  std::array<float, 3> point{};
  status = read_reals(file, record, point);
  if (status != 0) return;
  x = point[0];
  y = point[1];
  z = point[2];
}

void satcount(int type, int& value) {
  value = is_satellite(type) ? database().files[static_cast<std::size_t>(type)].last : 0;
}

void satnext(int type, int& value) {
  if (!is_satellite(type)) {
    value = 0;
    return;
  }
  // Takes the next record number without writing a record. For basedim.bas this is the one call
  // that moves the count, as satopen sets it for point files alone.
  value = ++database().files[static_cast<std::size_t>(type)].last;
}

void satunit(int type, int& value) {
  value = is_satellite(type) ? database().files[static_cast<std::size_t>(type)].number : 0;
}

void satclose(int type, int& status) {
  status = 0;
  if (!is_satellite(type)) return;
  PartFile& file = database().files[static_cast<std::size_t>(type)];
  if (!file.open) return;
  status = sys::fbclose(file.number);
  // The last record number is kept, so satcount still answers after the close.
  file.open = false;
  file.number = 0;
}

void dimread(int record, PartBox& box, int& status) {
  // Boxes open their file on demand, and a box has the same record number as its entity.
  satopen(sat_dim, status);
  if (status != 0) return;
  PartFile& file = database().files[sat_dim];
  // A box outside the file fails alone, as a point read does.
  if (record < 1 || record > file_records(file)) {
    status = 1;
    return;
  }
  status = read_reals(file, record, box);
}

void dimwrite(int record, const PartBox& box, int& status) {
  // A first value beyond the threshold in either direction also sets the entity's state word to 2.
  // The box is written in both cases.
  if (box[0] > sys::separator_threshold || box[0] < -sys::separator_threshold) {
    basputstate(record, 2, status);
  }
  satopen(sat_dim, status);
  if (status != 0) return;
  status = write_reals(database().files[sat_dim], record, box);
}

namespace {

std::string record_fault(const std::string& path, int record, std::string_view what) {
  return path + ", record " + std::to_string(record) + ": " + std::string(what);
}

// The open file holds the records its header counts, and each reads as
// finite numbers.
std::string records_fault(PartFile& file, const std::string& path, std::size_t width) {
  const sys::fb_desc* desc = sys::fb_descriptor(file.number);
  // Tested first, because the loop below covers the records that are there and would not notice
  // missing ones.
  if (desc != nullptr && desc->records_cut) {
    return path + ": cut short, it holds fewer records than its header counts";
  }
  std::array<float, 12> values{};
  // The width is the reals per record: 12 for basepart.bas, 6 for basedim.bas and 3 for point
  // files. The finite test therefore sees no unused places.
  const std::span<float> record_values(values.data(), width);
  for (int record = 1; record <= file_records(file); ++record) {
    if (read_reals(file, record, record_values) != 0)
      return record_fault(path, record, "cannot be read");
    if (!std::all_of(record_values.begin(), record_values.end(),
                     [](float v) { return std::isfinite(v); })) {
      return record_fault(path, record, "holds a value that is not a finite number");
    }
  }
  return "";
}

// The first record of the entity's run in a satellite (0: none).
int satellite_start(const PartWords& words, int type) {
  if (type != sat_usis) return word_trunc(words[static_cast<std::size_t>(type - 1)]);
  // The start in baseusis.bas is split over words 10 and 12 like its count.
  int record = 0;
  intjoin(words[9], words[11], record);
  return record;
}

// Why a file of the database that is there does not open.
std::string open_fault(const std::string& path) {
  const platform::InputCheck check = platform::check_input(path);
  // A file that can be read and still does not open has contents the record layer refuses, so the
  // reason of the check is used only when reading itself fails.
  return path + ": " + (check.readable() ? "not a part database file" : check.reason);
}

std::string database_fault() {
  PartFile& base = basepart();
  const std::string base_path = zone_path("basepart.bas");
  int status = 0;
  basopen(status);
  // An absent database is no fault. The checks then go from basepart.bas to the satellites and
  // last to the starts, which need the satellites open to know their sizes.
  if (status == 1) return "";
  if (status != 0) return open_fault(base_path);
  if (std::string fault = records_fault(base, base_path, 12); !fault.empty()) return fault;
  PartWords head{};
  if (read_reals(base, 1, head) != 0) return record_fault(base_path, 1, "cannot be read");
  if (word_trunc(head[0]) > file_records(base)) {
    return record_fault(base_path, 1, "counts more records than the file holds");
  }
  for (int type = sat_visu; type <= sat_dim; ++type) {
    const std::string path = zone_path(satellite_name(type));
    satopen(type, status);
    // An absent satellite is accepted here. It stays closed and counts as 0 records below, so an
    // entity with a start above 0 in it is reported there.
    if (status == 1) continue;
    if (status != 0) return open_fault(path);
    PartFile& file = database().files[static_cast<std::size_t>(type)];
    if (std::string fault = records_fault(file, path, type == sat_dim ? 6 : 3); !fault.empty())
      return fault;
  }
  for (int record = part_first_entity; record <= word_trunc(head[0]); ++record) {
    PartWords words{};
    if (read_reals(base, record, words) != 0)
      return record_fault(base_path, record, "cannot be read");
    for (int type : {sat_visu, sat_usib, sat_usis, sat_face}) {
      const int start = satellite_start(words, type);
      const PartFile& file = database().files[static_cast<std::size_t>(type)];
      if (start > (file.open ? file_records(file) : 0)) {
        return record_fault(base_path, record,
                            std::string("points beyond the end of ") + satellite_name(type));
      }
    }
  }
  return "";
}

}  // namespace

std::string part_database_fault() {
  std::string fault = database_fault();
  // Closes everything whatever the result, so that later calls open the files in the mode set by
  // then.
  basecloseall();
  return fault;
}

void groupsetz(int group, float value) {
  // The height-like access of basputz uses the same word 7, here for every entity of the group.
  change_group(group, [value](PartWords& words) { words[6] = value; });
}

void groupstate(int group, int state) {
  change_group(group, [state](PartWords& words) { words[2] = static_cast<float>(state); });
}

void intsplit(int n, float& a, float& b) {
  // A float holds whole numbers exactly up to 16777216, and the limit lies well below that. From
  // the limit on the number is split: 5000123 becomes a = -5000 and b = 123. The negative sign
  // marks the split form, so the pair reads back for n of 0 or more.
  if (n < split_limit) {
    a = static_cast<float>(n);
    b = 0;
    return;
  }
  int q = n / 1000;
  a = static_cast<float>(-q);
  b = static_cast<float>(n - 1000 * q);
}

void intjoin(float a, float b, int& n) {
  if (a >= 0) {
    n = word_trunc(a);
    return;
  }
  // For -5000 and 123 this gives 5000 * 1000 + 123 = 5000123. The sum is formed in double, so
  // large words are held at the int limit and do not overflow.
  n = saturated(static_cast<double>(word_trunc(-a)) * 1000 + word_trunc(b));
}

// ---- Part parameter block ----

namespace {

constexpr int block_code = 32;
constexpr int block_length = 80;
constexpr std::array<int, 4> block_defaults{0, 0, 200, 3000};
constexpr int block_fifth = 100;

// Entry 32 into the text; the record number of the entry, or 0 when absent.
int get_block_entry(platform::FixedText& text) {
  // The search starts at 0, the beginning of the zone. A negative result is an error and is
  // treated like an absent entry.
  int cursor = 0;
  int code = block_code;
  sys::wzone_get_code(cursor, code, text.data(), block_length);
  return cursor > 0 ? cursor : 0;
}

// Five integers list-directed, else three and 3000, else the defaults.
std::array<int, 4> parse_block(const platform::FixedText& text) {
  std::array<std::int32_t, 5> v{};
  // The fifth number must be there for this form to match, but it is not handed on.
  if (rio::read_free(text, {&v[0], &v[1], &v[2], &v[3], &v[4]}) == rio::Io::ok) {
    return {v[0], v[1], v[2], v[3]};
  }
  if (rio::read_free(text, {&v[0], &v[1], &v[2]}) == rio::Io::ok) return {v[0], v[1], v[2], 3000};
  return block_defaults;
}

bool read_block_record(PartWords& words) {
  int status = 0;
  // Record 2 is one of the fixed records. The read opens the database when it is closed.
  basread(2, words, status);
  return status == 0;
}

}  // namespace

// The first two arguments are input as well: they are kept when the zone has no entry but record 2
// starts with a value other than 0. With neither source the defaults come back.
void readpartpar(int& first, int& second, int& third, int& fourth) {
  platform::FixedText text(block_length);
  bool found = get_block_entry(text) > 0;
  bool present = sys::fexist("$ZMTZONE/basepart.bas") == 1;
  std::array<int, 4> values = block_defaults;
  PartWords words{};
  if (found) {
    values = parse_block(text);
    // Without a database there is nothing to compare with, so the entry's values are dropped for
    // the defaults.
    if (!present) {
      values = block_defaults;
    } else if (read_block_record(words)) {
      // A value that differs from the database is marked for the operator.
      if (static_cast<float>(values[0]) != words[0]) values[0] = 100000;
      if (static_cast<float>(values[1]) != words[1]) values[1] = 100000;
      // The third and fourth values are marked with 0 where the first two get 100000. Record 2
      // holds reals, so the comparison is made in float.
      if (static_cast<float>(values[2]) != words[2]) values[2] = 0;
      if (static_cast<float>(values[3]) != words[3]) values[3] = 0;
    }
  } else if (present && read_block_record(words) && words[0] != 0) {
    values = {first, second, 0, 0};
  }
  first = values[0];
  second = values[1];
  third = values[2];
  fourth = values[3];
}

namespace {

// Drops every entry 32 but the one kept: a run killed between storing its
// new entry and dropping the old one leaves two, as do two writers that
// each stored their own.
void drop_other_block_entries(int kept) {
  int code = block_code;
  for (int cursor = 0;;) {
    sys::wzone_next_code(cursor, code);
    if (cursor <= 0) return;
    if (cursor == kept) continue;
    // The delete gets a copy, because it changes its argument and the walk goes on from cursor.
    int record = cursor;
    sys::wzone_delete_code(record, code);
    // A failed delete ends the walk and leaves the remaining entries in place.
    if (record < 0) return;
  }
}

}  // namespace

int writepartpar(int first, int second, int third, int fourth) {
  // The entry found, the entry stored and the entries dropped are one step
  // under the zone's lock, so that runs at the same time agree on one entry.
  int bracket_error = 0;
  const bool bracket = sys::zone_begin(bracket_error);
  platform::FixedText old(block_length);
  int found = get_block_entry(old);
  platform::FixedText block(block_length);
  // Five fields of ten characters fill 50 of the 80 places in the block.
  rio::write_fmt(block, "(5i10)", {first, second, third, fourth, std::int32_t{block_fifth}});
  int code = block_code;
  // A record number here replaces that entry, and 0 stores a new one.
  int cursor = found;
  sys::wzone_put_code(cursor, code, block.data(), block_length);
  if (cursor == sys::WF_OVERFLOW && found > 0) {
    // The stored entry is too short for the text: append the new entry, and
    // only once it is stored drop the old one, so that nothing is lost.
    cursor = 0;
    sys::wzone_put_code(cursor, code, block.data(), block_length);
    if (cursor > 0) {
      int old_record = found;
      sys::wzone_delete_code(old_record, code);
    }
  }
  // Done only when an entry was stored, so that a failed store does not cost the old one.
  if (cursor > 0) drop_other_block_entries(cursor);
  if (bracket) {
    sys::zone_end(bracket_error);
    // An error on ending the bracket becomes the result only when the store had succeeded;
    // otherwise the earlier error is kept.
    if (cursor > 0 && bracket_error != 0) cursor = bracket_error;
  }
  // Refused when the database is open for reading: record 2 then stays.
  PartWords words{};
  words[0] = static_cast<float>(first);
  words[1] = static_cast<float>(second);
  words[2] = static_cast<float>(third);
  words[3] = static_cast<float>(fourth);
  words[4] = static_cast<float>(block_fifth);
  int status = 0;
  baswrite(2, words, status);
  // The result speaks for the zone entry alone; the status of writing record 2 is not part of it.
  return cursor > 0 ? 0 : cursor;
}

void reset_part_database() {
  // The files are closed before the state is cleared, because their numbers would be lost with it.
  basecloseall();
  // The assignment clears the fields in place, so the error variables known to the record layer
  // keep their addresses. The mode goes back to reading.
  database() = PartDatabase{};
}

}  // namespace zmt::data
