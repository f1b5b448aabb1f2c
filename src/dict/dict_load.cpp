// Loading the dictionary and its index (placeholder).
#include "dict/dict_state.h"

namespace zelk {

void ExSet(DictState& dict) { (void)dict; }
int alphaoreuc(unsigned char x) { return (x >= 'A' && x <= 'Z') || (x >= 'a' && x <= 'z') || x >= 0x80; }
void DicLoad(DictState& dict, const FileNames& names, Keyboard& keys, Console& con) {
  (void)names, (void)keys, (void)con;
  dict.db.assign(2 + kImageTail, 0);
  dict.db[0] = dict.db[1] = '\n';
  dict.dbyte = 1;
  dict.jindex.assign(1, 0);
  dict.indptr = 0;
}
int Kstrcmp(const DictState& dict, uint32_t lhs, uint32_t rhs) { (void)dict, (void)lhs, (void)rhs; return 0; }
int Kstrcmp2(const DictState& dict, const char* sch, uint32_t it) { (void)dict, (void)sch, (void)it; return 1; }
void jqsort(DictState& dict, int32_t lhs, int32_t rhs) { (void)dict, (void)lhs, (void)rhs; }

}  // namespace zelk
