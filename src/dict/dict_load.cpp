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

}  // namespace zelk
