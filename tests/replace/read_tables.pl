#!/usr/bin/perl
# Every table below a folder as Perl's XBase reads it, for checking our
# engine's work with a reader that shares no code with it:
#   read_tables.pl FOLDER
# prints, for each .dbf below FOLDER in name order,
#   T <path below FOLDER>
#   F <name> <type> <length> <decimals>      one line a field
#   R <0|1 deleted> <value> ...              one line a record
# tab-separated, with tab, newline, carriage return and backslash in values
# written as \t \n \r \\, and a missing value as \N.
use strict;
use warnings;
use File::Find;
use XBase;

my $root = shift or die "usage: read_tables.pl FOLDER\n";
my @tables;
find({ wanted => sub { push @tables, $File::Find::name if /\.dbf$/ && -f $_ }, no_chdir => 1 }, $root);

sub text {
  my ($v) = @_;
  return '\N' unless defined $v;
  $v =~ s/\\/\\\\/g;
  $v =~ s/\t/\\t/g;
  $v =~ s/\n/\\n/g;
  $v =~ s/\r/\\r/g;
  return $v;
}

binmode STDOUT;
for my $path (sort @tables) {
  (my $name = $path) =~ s/^\Q$root\E\/?//;
  my $t = XBase->new('name' => $path, 'ignorebadheader' => 0) or die "$path: " . XBase->errstr;
  print "T\t$name\n";
  my @names = $t->field_names;
  my @types = $t->field_types;
  my @lengths = $t->field_lengths;
  my @decimals = $t->field_decimals;
  for my $i (0 .. $#names) {
    print join("\t", 'F', $names[$i], $types[$i], $lengths[$i], $decimals[$i] // 0), "\n";
  }
  for my $n (0 .. $t->last_record) {
    my ($deleted, @values) = $t->get_record($n);
    die "$path: record $n: " . $t->errstr unless defined $deleted;
    print join("\t", 'R', $deleted ? 1 : 0, map { text($_) } @values), "\n";
  }
  $t->close;
}
