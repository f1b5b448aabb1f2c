// zelk-mkdict (placeholder).
int main() { return 1; }
